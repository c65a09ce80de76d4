// The raycast car on real Bullet physics, driven only through its input, and its drivers.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>

#include "engine/input/input_system.hpp"
#include "engine/physics/bullet_physics.hpp"
#include "platform/physics.hpp"
#include "platform/ui.hpp"
#include "platform/vehicles.hpp"
#include "platform/world.hpp"

namespace {

// Runs a raycast car on box ground under real Bullet physics and reads back how it drives. A test
// lays slabs, places a car, then writes c.input itself or feeds a device that a driver component
// turns into that input. seconds() advances the shared world in 60 Hz frames, and the checks read
// speed, steering, wheels and resets from the controller. gtest builds a new fixture per test, so
// the world and its two systems start fresh.
class Driving : public ::testing::Test {
protected:
    eng::World world;
    eng::InputSystem* input = &world.add_system(std::make_unique<eng::InputSystem>());
    eng::BulletPhysics* physics = &world.add_system(std::make_unique<eng::BulletPhysics>(world));

    // The tests centre their ground at y -0.5 with a height of 1, which puts its top face at y 0.
    // The road flag becomes walkable, and that is what separates wheels_on_road from
    // wheels_on_ground.
    eng::GameObject& slab(const std::string& name, eng::vec3 centre, eng::vec3 size, bool road) {
        eng::World::CreationBatch batch(world);
        auto& o = world.create_object(name);
        o.transform().set_position(centre);
        auto& c = o.add_component<eng::BoxCollider>();
        c.size = size;
        c.walkable = road;
        return o;
    }

    // The hull leaves room for the wheels: a box 0.9 m high centred at 0.7 spans 0.25 to 1.15 m
    // above the car's origin. yaw is in degrees, 0 facing +z and 90 facing +x.
    eng::CarController& car(const std::string& name, eng::vec3 at, float yaw = 0) {
        eng::World::CreationBatch batch(world);
        auto& o = world.create_object(name);
        o.transform().set_position_and_rotation(at, eng::math::euler({0, yaw, 0}));
        auto& rb = o.add_component<eng::Rigidbody>();
        rb.mass = 1200;
        rb.drag = 0.05f;
        auto& box = o.add_component<eng::BoxCollider>();
        box.size = {1.9f, 0.9f, 4};
        box.center = {0, 0.7f, 0};
        return o.add_component<eng::CarController>();
    }

    // Creation order is the wheel's index in the controller: the tests take 0 as front left, 1 as
    // front right and 2 as a rear wheel. No position is set here, so where the wheels end up is
    // the controller's doing.
    std::array<eng::GameObject*, 4> add_wheels(eng::CarController& c) {
        std::array<eng::GameObject*, 4> wheel{};
        eng::World::CreationBatch batch(world);
        for (auto*& w : wheel) {
            w = &world.create_object("Wheel", &c.transform());
            c.wheels.emplace_back(*w);
        }
        return wheel;
    }

    void seconds(double s) {
        // Adding 0.5 before the cast rounds to the nearest frame, so a product just under a whole
        // number does not lose one: 0.7 s gives 42 frames.
        for (int i = 0; i < static_cast<int>(s * 60 + 0.5); ++i) world.step(1.0 / 60);
    }
};

TEST_F(Driving, FullThrottleOnAStraightRoadReachesATopSpeedAndStaysUpright) {
    slab("Road", {0, -0.5f, 500}, {20, 1, 1100}, true);
    auto& c = car("Car", {0, 0.4f, 0});
    seconds(1);  // settles on its springs
    EXPECT_EQ(c.wheels_on_ground, 4);
    const float rest_height = c.transform().position().y;
    EXPECT_GT(rest_height, 0.05f) << "the springs carry the body";

    c.input.throttle = 1;
    // to_100 stays at -1 until the first frame at 100 km/h or more. A car that never gets there
    // therefore fails the lower bound below.
    double to_100 = -1, t = 0;
    float top = 0;
    for (; t < 30; t += 1.0 / 60) {
        world.step(1.0 / 60);
        if (to_100 < 0 && c.speed_kmh >= 100) to_100 = t;
        top = std::max(top, c.speed_kmh);
    }
    std::printf("top speed %.1f km/h, 0-100 km/h in %.2f s\n", top, to_100);
    EXPECT_GT(to_100, 2.0) << "no rocket";
    EXPECT_LT(to_100, 8.0);
    EXPECT_GT(top, 120);
    EXPECT_LE(top, c.max_speed * 3.6f + 1);
    eng::Transform& tr = c.transform();
    // up().y is the cosine of the body's tilt, so 0.98 allows about 11 degrees.
    EXPECT_GT(tr.up().y, 0.98f) << "no wheelie, no roll";
    EXPECT_NEAR(tr.position().x, 0, 0.5f) << "straight on, no steering input";
    EXPECT_EQ(c.wheels_on_road, 4);
}

TEST_F(Driving, SteeringEasesInTurnsTheWayItSaysAndEasesBackWhenReleased) {
    slab("Ground", {0, -0.5f, 0}, {400, 1, 400}, true);
    auto& c = car("Car", {0, 0.4f, 0});
    seconds(0.5);
    c.input.steer = 1;
    seconds(0.05);
    EXPECT_GT(c.steer_degrees, 0);
    EXPECT_LT(c.steer_degrees, c.max_steer_degrees * 0.5f) << "eases in, does not snap";
    seconds(1);
    EXPECT_NEAR(c.steer_degrees, c.max_steer_degrees, 0.01f) << "full lock at a standstill";

    c.input.throttle = 0.6f;
    seconds(2);
    // forward().x is the sine of the heading: it passes 0.3 at about 17 degrees and drops below it
    // again past 163, so a longer drive could turn too far for this check.
    EXPECT_GT(c.transform().forward().x, 0.3f) << "a right turn from facing +z heads to +x";
    c.input.steer = 0;
    seconds(0.05);
    EXPECT_GT(c.steer_degrees, 0.5f) << "eases back";
    seconds(1);
    EXPECT_NEAR(c.steer_degrees, 0, 1e-3);
}

TEST_F(Driving, BrakeStopsTheCarThenBacksItUpAndTheHandbrakeLocksTheRearWheels) {
    slab("Ground", {0, -0.5f, 0}, {400, 1, 400}, true);
    auto& c = car("Car", {0, 0.4f, 0});
    c.input.throttle = 1;
    seconds(3);
    ASSERT_GT(c.speed, 10);
    c.input = {};
    c.input.brake = 1;
    double stop_time = 0;
    // speed is signed, negative when backing up. The loop leaves at 0.5 m/s, before the held brake
    // turns into reverse, and the 10 s cap ends it if the brakes do nothing.
    while (c.speed > 0.5f && stop_time < 10) {
        world.step(1.0 / 60);
        stop_time += 1.0 / 60;
    }
    EXPECT_LT(stop_time, 4) << "brakes bite";
    seconds(2);
    EXPECT_LT(c.speed, -1) << "brake held at a standstill backs up";
    EXPECT_GE(c.speed, -c.max_reverse_speed - 0.5f);

    c.input = {};
    c.input.throttle = 1;
    seconds(4);
    c.input = {};
    c.input.handbrake = true;
    const float spin_before = c.wheel_spin_degrees[2];
    seconds(0.5);
    EXPECT_NEAR(c.wheel_spin_degrees[2], spin_before, 1.0f) << "rear wheels locked";
}

TEST_F(Driving, WheelVisualsSpinWithTheRoadAndFrontOnesSteer) {
    slab("Ground", {0, -0.5f, 0}, {400, 1, 400}, true);
    auto& c = car("Car", {0, 0.4f, 0});
    const std::array<eng::GameObject*, 4> wheel = add_wheels(c);
    c.input.throttle = 1;
    c.input.steer = 0.5f;
    seconds(0.5);
    EXPECT_NE(c.wheel_spin_degrees[0], 0);
    // The axle of a wheel turned to the right points backwards on its outer end.
    const eng::vec3 front_axle = wheel[0]->transform().local_rotation() * eng::vec3(1, 0, 0);
    // Rolling turns a wheel about its own x axis and leaves that axis in place, so the axle's z
    // shows steering alone. A yaw of a to the right gives z = -sin(a); -0.05 is about 3 degrees.
    const eng::vec3 rear_axle = wheel[2]->transform().local_rotation() * eng::vec3(1, 0, 0);
    EXPECT_LT(front_axle.z, -0.05f) << "front wheel turned right";
    EXPECT_NEAR(rear_axle.z, 0, 1e-3) << "rear wheels only spin";
    EXPECT_LT(wheel[0]->transform().local_position().x, 0) << "front left on the left";
    EXPECT_GT(wheel[1]->transform().local_position().x, 0);
}

// A car is drawn on the frame it appears, before its first physics step has cast the wheel rays:
// its wheels hang at their rest length rather than wherever Bullet's unset ray results put them.
TEST_F(Driving, WheelsDrawnBeforeTheFirstPhysicsStepHangAtTheirRestLength) {
    slab("Ground", {0, -0.5f, 0}, {400, 1, 400}, true);
    auto& c = car("Car", {0, 0.4f, 0});
    const std::array<eng::GameObject*, 4> wheel = add_wheels(c);
    world.step(0.01);  // half a physics step: nothing has stepped yet
    // The test gave the wheels no height, so a match means the controller placed them in a frame
    // without a physics step.
    for (auto* w : wheel)
        EXPECT_NEAR(w->transform().local_position().y, c.wheel_base.y - c.suspension_rest_length, 1e-5)
            << w->name();
}

TEST_F(Driving, CarsCollideWithEachOtherAndWithWalls) {
    slab("Ground", {0, -0.5f, 0}, {400, 1, 400}, true);
    slab("Wall", {0, 1, 40}, {20, 3, 1}, false);
    auto& runner = car("Runner", {0, 0.4f, 0});
    auto& parked = car("Parked", {0, 0.4f, 20});
    runner.input.throttle = 1;
    seconds(6);
    const float runner_z = runner.transform().position().z;
    const float parked_z = parked.transform().position().z;
    // The cars are 4 m long, so touching bumpers put their centres 4 m apart, less half a metre of
    // slack. The wall's near face at z 39.5 stops the parked car's centre near 37.5, under the
    // limit of 38.
    EXPECT_LT(runner_z, parked_z - 3.5f) << "stays behind the car it ran into";
    EXPECT_LT(parked_z, 40 - 2) << "the pushed car stops at the wall";
    EXPECT_GT(parked_z, 21) << "the parked car was pushed";
}

// Leaving the road (walkable ground) for the reset delay, or falling off the world, puts the
// car back at its respawn point.
TEST_F(Driving, OffTheRoadForTwoSecondsTheCarIsBackAtItsRespawnPoint) {
    slab("Road", {0, -0.5f, 0}, {8, 1, 400}, true);
    // The grass starts at x 4, where the road ends. Wheels on it still have ground under them but
    // do not count as on the road, so this part tests the delay and not a fall.
    slab("Grass", {30, -0.5f, 0}, {52, 1, 400}, false);
    auto& c = car("Car", {0, 0.4f, 0}, 90);  // facing +x, across the road towards the grass
    seconds(0.5);
    const eng::vec3 start = c.respawn_position;
    c.input.throttle = 0.6f;
    double t = 0;
    while (c.wheels_on_road > 0 && t < 5) world.step(1.0 / 60), t += 1.0 / 60;
    ASSERT_LT(t, 5) << "drove off the road";
    c.input = {};
    seconds(1.5);
    EXPECT_EQ(c.resets, 0) << "not yet";
    seconds(0.7);
    EXPECT_EQ(c.resets, 1);
    seconds(0.5);
    EXPECT_LT(eng::math::distance(c.transform().position(), start), 1.5f);
    EXPECT_EQ(c.wheels_on_road, 4) << "back on the road";

    // A new respawn point further along; then the car falls off the end of the world.
    c.set_respawn_point({0, 0.4f, 100}, eng::math::euler({0, 90, 0}));
    c.reset_to_respawn();
    // z 300 is beyond the road's end at z 200, so nothing lies below. The 1.5 s wait is shorter
    // than the off-road delay, so the return has to come from the fall.
    c.transform().set_position({0, -30, 300});
    seconds(1.5);
    // One reset from the delay, one from the direct call and one from the fall.
    EXPECT_EQ(c.resets, 3);
    EXPECT_NEAR(c.transform().position().z, 100, 1.5f);
    EXPECT_GT(c.transform().forward().x, 0.99f) << "faces the respawn heading";
}

TEST_F(Driving, InputOutsideItsRangeIsClampedAndNotANumberIsIgnored) {
    slab("Ground", {0, -0.5f, 0}, {400, 1, 400}, true);
    auto& c = car("Car", {0, 0.4f, 0});
    c.input.throttle = 50;
    c.input.steer = NAN;
    seconds(2);
    // Exactly 0: a NaN steer counts as no steering. A NaN that reached the body would spread into
    // its position, which the finite check catches.
    EXPECT_EQ(c.steer_degrees, 0);
    EXPECT_LT(c.speed, 25) << "clamped to full throttle";
    EXPECT_TRUE(std::isfinite(c.transform().position().z));
}

// Each driver writes the car's input while its player uses it and clears it once when they stop.
TEST_F(Driving, KeyboardGamepadAndTouchButtonsWriteTheSameInput) {
    slab("Ground", {0, -0.5f, 0}, {400, 1, 400}, true);
    auto& c = car("Car", {0, 0.4f, 0});
    eng::GameObject& o = c.game_object();
    o.set_tag("player");
    eng::Button* accelerate_button;
    eng::Button* right_button;
    {
        eng::World::CreationBatch batch(world);
        o.add_component<eng::KeyboardDriver>();
        o.add_component<eng::GamepadDriver>();
        auto& panel = world.create_object("Panel");
        auto& touch = panel.add_component<eng::TouchDriveButtons>();
        touch.car_tag = "player";
        auto button = [&](const char* name) -> eng::Button& {
            auto& b = world.create_object(name, &panel.transform());
            return b.add_component<eng::Button>();
        };
        accelerate_button = &button("Accelerate");
        right_button = &button("Right");
        touch.accelerate = eng::ObjectRef(accelerate_button->game_object());
        touch.right = eng::ObjectRef(right_button->game_object());
    }
    eng::Button& accelerate = *accelerate_button;
    eng::Button& right = *right_button;

    // expected lists steer, throttle, brake and handbrake in that order. The rows share one car
    // and its drivers, so release must let go of what press took or it leaks into the next row.
    struct Case {
        const char* what;
        std::function<void()> press, release;
        eng::DriveInput expected;
    };
    // The stick row fits a dead zone of 0.15 with the rest stretched to the full range: (0.575 -
    // 0.15) / 0.85 = 0.5. Its release leaves the stick at 0.1, inside that zone, and not at 0.
    Case cases[] = {
        {"keys w and d", [&] { input->key_down("w"), input->key_down("d"); },
         [&] { input->key_up("w"), input->key_up("d"); }, {1, 1, 0, false}},
        {"keys s, left and space", [&] { input->key_down("s"), input->key_down("left"), input->key_down("space"); },
         [&] { input->key_up("s"), input->key_up("left"), input->key_up("space"); }, {-1, 0, 1, true}},
        {"gamepad stick and trigger",
         [&] { input->set_gamepad_axis("Gamepad LeftX", -0.575f), input->set_gamepad_axis("Gamepad RightTrigger", 1); },
         [&] { input->set_gamepad_axis("Gamepad LeftX", 0.1f), input->set_gamepad_axis("Gamepad RightTrigger", 0); },
         {-0.5f, 1, 0, false}},
        {"touch accelerate and right", [&] { accelerate.held = right.held = true; },
         [&] { accelerate.held = right.held = false; }, {1, 1, 0, false}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        k.press();
        seconds(0.1);
        EXPECT_NEAR(c.input.steer, k.expected.steer, 1e-4);
        EXPECT_NEAR(c.input.throttle, k.expected.throttle, 1e-4);
        EXPECT_NEAR(c.input.brake, k.expected.brake, 1e-4);
        EXPECT_EQ(c.input.handbrake, k.expected.handbrake);
        k.release();
        seconds(0.1);
        EXPECT_EQ(c.input.steer, 0) << "a stick inside its dead zone is let go";
        EXPECT_EQ(c.input.throttle, 0);
    }

    // Another driver (the AI, a test) keeps its input while no player touches a control.
    c.input.throttle = 0.3f;
    // The drivers are still attached and run for these 12 frames. A driver that cleared the input
    // on each idle frame would wipe the value.
    seconds(0.2);
    EXPECT_EQ(c.input.throttle, 0.3f);
    // A touch button that cannot be pressed is not held.
    accelerate.interactable = false;
    accelerate.held = true;
    seconds(0.1);
    EXPECT_EQ(c.input.throttle, 0.3f);
}

// Collects the messages of failed rules so that a test can count and search them.
struct Problems : eng::Validation {
    std::vector<std::string> found;
    void fail(std::string rule) override { found.push_back(std::move(rule)); }
};

TEST_F(Driving, ACarWithoutABodyIsRefusedByItsRuleAndKinematicOneStaysPut) {
    eng::GameObject* bodiless;
    eng::CarController* kinematic;
    {
        eng::World::CreationBatch batch(world);
        bodiless = &world.create_object("NoBody");
        bodiless->add_component<eng::CarController>();
        auto& o = world.create_object("Kinematic");
        auto& rb = o.add_component<eng::Rigidbody>();
        rb.is_kinematic = true;
        kinematic = &o.add_component<eng::CarController>();
    }
    Problems problems;
    for (auto& rule : bodiless->get_component<eng::CarController>()->type().rules)
        rule(*bodiless->get_component<eng::CarController>(), problems);
    ASSERT_EQ(problems.found.size(), 1u);
    EXPECT_NE(problems.found[0].find("Rigidbody"), std::string::npos);
    kinematic->input.throttle = 1;
    seconds(1);
    // There is no ground in this world, so an exact match with the starting point rules out
    // falling as well as driving.
    EXPECT_EQ(kinematic->transform().position(), eng::vec3(0));
}

}  // namespace
