// Ramming traffic in a Mode2 level: the player's car, driven flat out at whichever car is
// nearest ahead, knocks the level's companion and the gates' cars about, yet no car (the
// player's or another) ever rises 2 m above the road beneath it, and none is left lying.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "app/app.hpp"
#include "platform/physics.hpp"
#include "platform/ui.hpp"
#include "platform/vehicles.hpp"
#include "platform/world.hpp"
#include "support/scratch_dir.hpp"

namespace {

// Height of the car's origin over the first static surface below it: other cars are looked
// through, so a car lying on another still counts from the road.
float height_over_road(const eng::World& world, const eng::CarController& car) {
    eng::vec3 from = car.transform().position() + eng::vec3(0, 0.5f, 0);
    eng::RaycastHit hit;
    for (int tries = 0; tries < 4; ++tries) {
        eng::physics::RayQuery ray{from, {0, -1, 0}, 200};
        ray.ignore = &car.game_object();
        if (!eng::physics::raycast(world, ray, hit)) return 1e9f;
        if (!hit.object || !hit.object->get_component<eng::Rigidbody>()) return car.transform().position().y - hit.point.y;
        from = hit.point - eng::vec3(0, 0.05f, 0);
    }
    return 1e9f;
}

TEST(Ramming, InMode2TheCarsThePlayerRamsStayBelow2MetresOffTheRoad) {
    test_support::ScratchDir dir{"ramming"};
    app::Options options;
    options.headless = true;
    options.fps = 60;
    options.seed = 1;
    options.data_dir = dir.path();
    app::Game game(options);
    eng::World& world = game.world();
    ASSERT_TRUE(game.boot());
    for (int i = 0; i < 210; ++i) game.step_headless();
    for (const char* path : {"Canvas/MainPanel/ModeSelect", "Canvas/Modes/EnvButton2", "Canvas/Environment2/Level1"}) {
        auto* object = world.find_path(path);
        auto* button = object ? object->get_component<eng::Button>() : nullptr;
        ASSERT_TRUE(button && button->click()) << path;
    }
    for (int i = 0; i < 6; ++i) game.step_headless();
    ASSERT_EQ(world.scene_name(), "Mode2");
    eng::GameObject* player = world.find_with_tag("player");
    ASSERT_NE(player, nullptr);
    auto* car = player->get_component<eng::CarController>();
    ASSERT_NE(car, nullptr);

    std::map<std::string, float> highest;  // by car, over the run
    int rams = 0;                          // cars met at over 60 km/h
    std::map<const eng::GameObject*, bool> rammed;
    for (int frame = 0; frame < 60 * 25; ++frame) {
        // A driver who aims at the nearest car ahead and keeps the throttle down.
        const eng::vec3 at = player->transform().position();
        const eng::GameObject* aim = nullptr;
        float nearest = 1e9f;
        for (auto* other : world.find_objects_of_type<eng::CarController>()) {
            if (&other->game_object() == player) continue;
            const eng::vec3 d = other->transform().position() - at;
            const float distance = glm::length(d);
            if (glm::dot(d, player->transform().forward()) > 2 && distance < nearest) nearest = distance, aim = &other->game_object();
            if (distance < 4.5f && car->speed_kmh > 60 && !rammed[&other->game_object()]) rammed[&other->game_object()] = true, ++rams;
        }
        car->input.throttle = 1;
        car->input.steer = 0;
        if (aim) {
            const eng::vec3 d = glm::normalize(aim->transform().position() - at);
            car->input.steer = std::clamp(glm::dot(d, player->transform().right()) * 3, -1.0f, 1.0f);
        }
        game.step_headless();
        for (auto* c : world.find_objects_of_type<eng::CarController>()) {
            float& h = highest[fmt::format("{} #{}", c->game_object().name(), c->game_object().serial())];
            h = std::max(h, height_over_road(world, *c));
        }
    }
    std::string top_name;
    float top = 0;
    for (const auto& [name, height] : highest)
        if (height > top) top = height, top_name = name;
    std::printf("%d cars rammed at over 60 km/h; the highest any car rose over the road: %.2f m (%s)\n", rams, top,
                top_name.c_str());
    EXPECT_GE(rams, 1) << "the player's car met traffic at speed";
    for (const auto& [name, height] : highest) EXPECT_LT(height, 2.0f) << name;
    for (auto* c : world.find_objects_of_type<eng::CarController>())
        EXPECT_LT(c->overturned_seconds, c->upright_after_seconds + 0.1f) << c->game_object().name() << " is left lying";
}

}  // namespace
