// The coin shop's cars on the road: each shipped car template, spawned into a real physics world
// and driven through its input, has figures of its own (top speed, 0-100 km/h, braking from
// 100 km/h, turning circle at 50 km/h), in the order the shop's stat bars show, and the stand-in
// that the shop's scene rule drives agrees with the real car. The table is printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/data/json_scene_source.hpp"
#include "engine/physics/bullet_physics.hpp"
#include "platform/assets.hpp"
#include "platform/physics.hpp"
#include "platform/vehicles.hpp"
#include "platform/world.hpp"

namespace {

const std::filesystem::path assets = std::filesystem::path(TR_SOURCE_DIR) / "assets";

nlohmann::json read(const std::string& relative) {
    std::ifstream in(assets / relative);
    return nlohmann::json::parse(in);
}

// The first component of `type` in a scene file, searched depth first.
const nlohmann::json* component(const nlohmann::json& objects, const std::string& type) {
    for (const auto& o : objects) {
        if (o.contains("components"))
            for (const auto& c : o["components"])
                if (c.value("type", "") == type) return &c;
        if (o.contains("children"))
            if (const auto* found = component(o["children"], type)) return found;
    }
    return nullptr;
}

struct ShopCar {
    std::string name;
    int price = 0;
    float speed_bar = 0, handling_bar = 0, braking_bar = 0;
    eng::CarFigures driven;      // the spawned template
    eng::CarFigures stand_in;    // what the scene rule drives
    float least_up_flat_out = 1; // its up axis's height on full lock from flat out
};

std::vector<ShopCar> shop_cars() {
    const nlohmann::json shop = read("scenes/CarShop.json");
    const nlohmann::json level = read("scenes/Mode1.json");
    const auto* selector = component(shop["objects"], "Selectcar");
    const auto* controller = component(level["objects"], "GamePlayController");
    std::vector<ShopCar> cars;
    if (!selector || !controller) return cars;
    const auto& f = (*selector)["fields"];
    for (std::size_t i = 0; i < f["Cars"].size(); ++i) {
        ShopCar car;
        car.name = (*controller)["fields"]["player_cars"][i].get<std::string>().substr(1);
        car.price = f["car_coins"][i];
        car.speed_bar = f["speed_value"][i];
        car.handling_bar = f["handling_value"][i];
        car.braking_bar = f["breaked_value"][i];
        cars.push_back(car);
    }
    return cars;
}

class ShopCars : public ::testing::Test {
protected:
    ShopCars() { eng::Assets::set_root(assets); }
    ~ShopCars() override { eng::Assets::set_root(before_); }

    // The template spawned on a wide flat road, and driven.
    eng::CarFigures drive(const std::string& name, eng::CarFigures& stand_in, float& least_up) {
        eng::World world;
        world.add_system(std::make_unique<eng::BulletPhysics>(world));
        std::vector<std::string> errors;
        auto tmpl = source->find_template(name, errors);
        EXPECT_TRUE(tmpl) << ::testing::PrintToString(errors);
        if (!tmpl) return {};
        {
            eng::World::CreationBatch batch(world);
            auto& road = world.create_object("Road");
            road.transform().set_position({0, -0.5f, 1500});
            auto& surface = road.add_component<eng::BoxCollider>();
            surface.size = {300, 1, 3400};
            surface.walkable = true;
        }
        eng::ObjectRef spawned = world.instantiate(*tmpl, {0, 0.6f, 0}, eng::math::identity());
        auto* car = spawned ? spawned->get_component<eng::CarController>() : nullptr;
        EXPECT_NE(car, nullptr) << name;
        if (!car) return {};
        world.step(eng::World::physics_step_seconds);
        stand_in = eng::vehicles::test_drive(*spawned);
        const eng::CarFigures figures = eng::vehicles::measure(*car);
        // Flat out, then the wheel thrown to full lock: it slides wide but stays on its wheels.
        car->input.throttle = 1;
        for (int i = 0; i < 50 * 12; ++i) world.step(eng::World::physics_step_seconds);
        for (int i = 0; i < 50 * 3; ++i) {
            car->input.steer = 1;
            world.step(eng::World::physics_step_seconds);
            least_up = std::min(least_up, car->transform().up().y);
        }
        EXPECT_EQ(car->rightings, 0) << name;
        return figures;
    }

    std::shared_ptr<eng::data::JsonSceneSource> source = std::make_shared<eng::data::JsonSceneSource>(assets);
    std::filesystem::path before_ = eng::Assets::root();
};

// Index order of the cars by a figure, best first.
template <class Better>
std::vector<std::size_t> ranking(const std::vector<ShopCar>& cars, Better better) {
    std::vector<std::size_t> order(cars.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return better(cars[a], cars[b]); });
    return order;
}

TEST_F(ShopCars, EachDrivesDifferentlyInTheOrderItsStatBarsShow) {
    std::vector<ShopCar> cars = shop_cars();
    ASSERT_EQ(cars.size(), 4u) << "the car shop offers four cars";
    for (ShopCar& car : cars) car.driven = drive(car.name, car.stand_in, car.least_up_flat_out);

    std::printf("| Car | Price | Top speed | 0-100 km/h | Braking from 100 km/h | Turning circle at 50 km/h | Bars (speed, handling, braking) |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const ShopCar& c : cars)
        std::printf("| %s | %d | %.1f km/h | %.2f s | %.1f m | %.1f m | %.2f, %.2f, %.2f |\n", c.name.c_str(), c.price,
                    c.driven.top_speed_kmh, c.driven.zero_to_100_seconds, c.driven.braking_metres,
                    c.driven.turning_circle_metres, c.speed_bar, c.handling_bar, c.braking_bar);

    for (const ShopCar& c : cars) {
        SCOPED_TRACE(c.name);
        // Fun and plausible for an arcade game.
        EXPECT_GE(c.driven.top_speed_kmh, 120);
        EXPECT_LE(c.driven.top_speed_kmh, 200);
        EXPECT_GE(c.driven.zero_to_100_seconds, 2.0f);
        EXPECT_LE(c.driven.zero_to_100_seconds, 6.0f);
        EXPECT_GE(c.driven.braking_metres, 12);
        EXPECT_LE(c.driven.braking_metres, 45);
        EXPECT_GE(c.driven.turning_circle_metres, 10);
        EXPECT_LE(c.driven.turning_circle_metres, 40);
        EXPECT_GT(c.least_up_flat_out, 0.8f) << "no roll-over on full lock at speed";
        // The scene rule's stand-in drives as the spawned car does.
        EXPECT_NEAR(c.stand_in.top_speed_kmh, c.driven.top_speed_kmh, c.driven.top_speed_kmh * 0.01f);
        EXPECT_NEAR(c.stand_in.zero_to_100_seconds, c.driven.zero_to_100_seconds, c.driven.zero_to_100_seconds * 0.02f);
        EXPECT_NEAR(c.stand_in.braking_metres, c.driven.braking_metres, c.driven.braking_metres * 0.02f);
        EXPECT_NEAR(c.stand_in.turning_circle_metres, c.driven.turning_circle_metres, c.driven.turning_circle_metres * 0.02f);
    }

    // Distinct: every figure of every car at least 3% from the same figure of any other.
    auto apart = [](float a, float b) { return std::fabs(a - b) >= 0.03f * std::max(a, b); };
    for (std::size_t i = 0; i < cars.size(); ++i)
        for (std::size_t j = i + 1; j < cars.size(); ++j) {
            SCOPED_TRACE(cars[i].name + " and " + cars[j].name);
            EXPECT_TRUE(apart(cars[i].driven.top_speed_kmh, cars[j].driven.top_speed_kmh));
            EXPECT_TRUE(apart(cars[i].driven.zero_to_100_seconds, cars[j].driven.zero_to_100_seconds));
            EXPECT_TRUE(apart(cars[i].driven.braking_metres, cars[j].driven.braking_metres));
            EXPECT_TRUE(apart(cars[i].driven.turning_circle_metres, cars[j].driven.turning_circle_metres));
        }

    // The bars rank the cars as they drive.
    EXPECT_EQ(ranking(cars, [](auto& a, auto& b) { return a.speed_bar > b.speed_bar; }),
              ranking(cars, [](auto& a, auto& b) { return a.driven.top_speed_kmh > b.driven.top_speed_kmh; }))
        << "speed bar by top speed";
    EXPECT_EQ(ranking(cars, [](auto& a, auto& b) { return a.handling_bar > b.handling_bar; }),
              ranking(cars, [](auto& a, auto& b) { return a.driven.turning_circle_metres < b.driven.turning_circle_metres; }))
        << "handling bar by turning circle, smaller first";
    EXPECT_EQ(ranking(cars, [](auto& a, auto& b) { return a.braking_bar > b.braking_bar; }),
              ranking(cars, [](auto& a, auto& b) { return a.driven.braking_metres < b.driven.braking_metres; }))
        << "braking bar by braking distance, shorter first";

    // The free car is the slow, forgiving one; the dearest is the fastest.
    const auto by_price = ranking(cars, [](auto& a, auto& b) { return a.price < b.price; });
    const auto by_speed = ranking(cars, [](auto& a, auto& b) { return a.driven.top_speed_kmh < b.driven.top_speed_kmh; });
    EXPECT_EQ(by_speed.front(), by_price.front());
    EXPECT_EQ(by_speed.back(), by_price.back());
}

}  // namespace
