// Cars that meet each other at speed: the knock shoves and spins them, but throws neither into
// the air nor onto its roof, and a car left on its side or roof is put back on its wheels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/physics/bullet_physics.hpp"
#include "platform/physics.hpp"
#include "platform/vehicles.hpp"
#include "platform/world.hpp"

namespace {

using eng::vec3;

class CarKnocks : public ::testing::Test {
protected:
    eng::World world;
    eng::BulletPhysics* physics = &world.add_system(std::make_unique<eng::BulletPhysics>(world));

    void solid(const char* name, vec3 centre, vec3 size, bool road) {
        eng::World::CreationBatch batch(world);
        auto& o = world.create_object(name);
        o.transform().set_position(centre);
        auto& box = o.add_component<eng::BoxCollider>();
        box.size = size;
        box.walkable = road;
    }

    // Built as the car templates are: a 1200 kg chassis box with its origin at axle height, and
    // a kinematic hitbox riding on it that wraps the chassis, so that shots strike the hitbox.
    eng::CarController& car(const char* name, vec3 at, float yaw) {
        eng::World::CreationBatch batch(world);
        auto& o = world.create_object(name);
        o.transform().set_position_and_rotation(at, eng::math::euler({0, yaw, 0}));
        auto& rb = o.add_component<eng::Rigidbody>();
        rb.mass = 1200;
        rb.drag = 0.05f;
        auto& box = o.add_component<eng::BoxCollider>();
        box.size = {1.9f, 1.2f, 4};
        box.center = {0, 0.55f, 0};
        auto& hitbox = world.create_object("Hitbox", &o.transform());
        auto& hb = hitbox.add_component<eng::Rigidbody>();
        hb.is_kinematic = true;
        hb.use_gravity = false;
        auto& shell = hitbox.add_component<eng::BoxCollider>();
        shell.size = {2.3f, 1.3f, 4.4f};
        shell.center = {0, 0.7f, 0};
        return o.add_component<eng::CarController>();
    }

    void step() { world.step(1.0 / 60); }
};

struct Ram {
    const char* what;
    float rammer_kmh;
    float target_yaw;      // degrees; 0 faces the same way as the rammer
    float target_offset;   // metres to the side of the rammer's line
    float target_throttle;
    int extra = 0;  // 1: a wall just past the target, 2: a third car in front of it
    bool square = true;  // full on: the rammer must lose speed
};
void PrintTo(const Ram& r, std::ostream* os) { *os << r.what; }

class Ramming : public CarKnocks, public ::testing::WithParamInterface<Ram> {};

TEST_P(Ramming, BothCarsFeelTheBlowStayNearTheRoadAndEndOnTheirWheels) {
    const Ram& r = GetParam();
    solid("Road", {0, -0.5f, 150}, {400, 1, 400}, true);
    auto& rammer = car("Rammer", {0, 0.5f, 0}, 0);
    auto& target = car("Target", {r.target_offset, 0.5f, 40}, r.target_yaw);
    if (r.extra == 1) solid("Wall", {0, 1, 46}, {40, 2, 1}, false);
    if (r.extra == 2) car("Third", {r.target_offset * 0.5f, 0.5f, 46}, 0);
    for (int i = 0; i < 30; ++i) step();
    const float rest = rammer.transform().position().y;
    const float entry = r.rammer_kmh / 3.6f;
    rammer.game_object().get_component<eng::Rigidbody>()->set_velocity({0, 0, entry});
    auto* target_body = target.game_object().get_component<eng::Rigidbody>();
    const vec3 target_start = target.transform().position();
    float highest[2] = {0, 0};
    float target_fastest = 0, rammer_slowest = entry;
    bool met = false;
    for (int i = 0; i < 60 * 6; ++i) {
        rammer.input.throttle = 1;
        target.input.throttle = r.target_throttle;
        step();
        eng::CarController* cars[2] = {&rammer, &target};
        for (int k = 0; k < 2; ++k) highest[k] = std::max(highest[k], cars[k]->transform().position().y - rest);
        met = met || eng::math::distance(target.transform().position(), target_start) > 0.5f;
        if (met && i % 6 == 0) {  // a tenth of a second after the first touch and on
            const vec3 v = target_body->velocity();
            target_fastest = std::max(target_fastest, std::hypot(v.x, v.z));
            rammer_slowest = std::min(rammer_slowest, std::fabs(rammer.speed));
        }
    }
    ASSERT_TRUE(met) << "the cars met";
    if (r.square) {
        EXPECT_LT(rammer_slowest, entry * 0.8f) << "the rammer feels the blow";
    }
    EXPECT_LT(target_fastest, entry * 1.05f) << "a car is not knocked faster than what hit it";
    EXPECT_LT(highest[0], 2.0f) << "the rammer stays below 2 m off the road";
    EXPECT_LT(highest[1], 2.0f) << "the rammed car stays below 2 m off the road";
    for (int i = 0; i < 60 * 3; ++i) step();
    EXPECT_GT(rammer.transform().up().y, 0.9f) << "the rammer ends on its wheels";
    EXPECT_GT(target.transform().up().y, 0.9f) << "the rammed car ends on its wheels";
}

INSTANTIATE_TEST_SUITE_P(
    AtSpeed, Ramming,
    ::testing::Values(Ram{"rear_end_at_140", 140, 0, 0, 0.3f}, Ram{"head_on_at_100", 100, 180, 0, 0.6f},
                      Ram{"offset_head_on_at_160", 160, 180, 1.8f, 0.6f, 0, false}, Ram{"side_on_at_120", 120, 90, 0, 0},
                      Ram{"glancing_at_140", 140, 30, 1.5f, 0.4f, 0, false},
                      Ram{"into_a_wall_at_140", 140, 0, 0, 0, 1}, Ram{"side_on_into_a_wall_at_140", 140, 90, 0, 0, 1},
                      Ram{"into_a_queue_at_140", 140, 0, 0, 0, 2}, Ram{"offset_queue_at_140", 140, 0, 1.0f, 0, 2}),
    [](const auto& p) { return std::string(p.param.what); });

// A heavy body swung up into a car's flank from low down (what a pile-up can do): the car is
// shoved and turned, but the lift and the roll the blow would give are cut.
TEST_F(CarKnocks, ABlowFromBelowShovesTheCarButNeitherLiftsNorRollsIt) {
    solid("Road", {0, -0.5f, 0}, {400, 1, 100}, true);
    // The same blow twice, far apart: once as the car takes it, once with the limits lifted.
    struct Case {
        const char* what;
        float x;
        eng::CarController* car = nullptr;
        eng::Rigidbody* block = nullptr;
        float rest = 0, lift = 0, least_up = 1;
    };
    Case cases[] = {{"limited", -100}, {"unlimited", 100}};
    for (Case& k : cases) {
        k.car = &car(k.what, {k.x, 0.5f, 0}, 0);
        eng::World::CreationBatch batch(world);
        auto& o = world.create_object("Block");
        o.transform().set_position({k.x - 2.4f, 0.5f, 0.8f});
        k.block = &o.add_component<eng::Rigidbody>();
        k.block->mass = 3000;
        o.add_component<eng::BoxCollider>().size = {1, 1, 1};
    }
    cases[1].car->knock_lift_speed = cases[1].car->knock_tilt_degrees_per_second = 1e6f;
    for (int i = 0; i < 30; ++i) step();
    for (Case& k : cases) {
        k.rest = k.car->transform().position().y;
        k.block->set_velocity({9, 9, 0});
    }
    for (int i = 0; i < 60; ++i) {
        step();
        for (Case& k : cases) {
            k.lift = std::max(k.lift, k.car->transform().position().y - k.rest);
            k.least_up = std::min(k.least_up, k.car->transform().up().y);
        }
    }
    const Case& limited = cases[0];
    const Case& unlimited = cases[1];
    EXPECT_LT(unlimited.least_up, 0.5f) << "the blow is one that rolls a car over";
    EXPECT_GT(limited.car->knocks_softened, 0);
    EXPECT_LT(limited.lift, 0.3f);
    EXPECT_GT(limited.least_up, 0.9f) << "no roll";
    const vec3 moved = limited.car->transform().position() - vec3(limited.x, 0, 0);
    EXPECT_GT(std::hypot(moved.x, moved.z), 0.3f) << "but shoved";
    EXPECT_GT(std::fabs(limited.car->transform().forward().x), 0.02f) << "and turned";
}

// A car left lying is put back on its wheels where it lies, facing its heading, without being
// sent back to its respawn point; one that is only leaning on a bank is left alone.
TEST_F(CarKnocks, ACarOnItsSideOrRoofIsPutBackOnItsWheelsWhereItLies) {
    solid("Road", {0, -0.5f, 0}, {400, 1, 400}, true);
    struct Case {
        const char* what;
        vec3 euler;       // pitch, yaw, roll in degrees
        bool rights = true;
    };
    const Case cases[] = {
        {"on_its_roof", {0, 30, 180}}, {"on_its_left_side", {0, 30, 90}}, {"on_its_right_side", {0, 30, -90}},
        {"leaning_50_degrees", {0, 30, 50}, false},
    };
    std::vector<eng::CarController*> cars;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto& c = car(cases[i].what, {-60.0f + 30.0f * static_cast<float>(i), 1.5f, 0}, 0);
        c.transform().set_rotation(eng::math::euler(cases[i].euler));
        cars.push_back(&c);
    }
    // Held in its pose for the leaning case: a prop against the door.
    auto hold = [&] {
        auto& lean = *cars.back();
        lean.transform().set_position_and_rotation({60, 1.2f, 0}, eng::math::euler(cases[3].euler));
    };
    std::vector<vec3> lay(cars.size());
    for (int i = 0; i < 30; ++i) hold(), step();
    for (std::size_t i = 0; i < cars.size(); ++i) lay[i] = cars[i]->transform().position();
    for (int i = 0; i < 60 * 1; ++i) hold(), step();
    for (std::size_t i = 0; i < cars.size(); ++i) EXPECT_EQ(cars[i]->rightings, 0) << cases[i].what << ": not at once";
    for (int i = 0; i < 60 * 3; ++i) hold(), step();
    for (std::size_t i = 0; i < cars.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const eng::CarController& c = *cars[i];
        if (!cases[i].rights) {
            EXPECT_EQ(c.rightings, 0);
            continue;
        }
        EXPECT_EQ(c.rightings, 1);
        EXPECT_EQ(c.resets, 0) << "righted where it lay, not sent back";
        EXPECT_GT(c.transform().up().y, 0.99f);
        EXPECT_EQ(c.wheels_on_road, 4);
        const vec3 d = c.transform().position() - lay[i];
        EXPECT_LT(std::hypot(d.x, d.z), 1.5f);
        EXPECT_GT(c.transform().forward().x, 0.3f) << "still heading the way it faced";
    }
}

}  // namespace
