// Keyboard driving of a car and the chase camera behind it.
#include <gtest/gtest.h>

#include "engine/input/input_system.hpp"
#include "platform/vehicles.hpp"
#include "platform/world.hpp"

namespace {

struct Driving : ::testing::Test {
    eng::World world;
    eng::InputSystem* input = &world.add_system(std::make_unique<eng::InputSystem>());
    eng::GameObject& car = world.create_object("Car");
    eng::CarController& controller = car.add_component<eng::CarController>();

    void seconds(double s) {
        for (int i = 0; i < static_cast<int>(s * 60 + 0.5); ++i) world.step(1.0 / 60);
    }
};

TEST_F(Driving, ThrottleAcceleratesAlongTheCarsForwardAxisUpToItsTopSpeed) {
    car.transform().set_rotation(eng::math::euler({0, 90, 0}));  // facing +x
    input->key_down("w");
    seconds(1);
    EXPECT_NEAR(controller.speed, controller.acceleration * 1.0f, 0.5f);
    eng::vec3 p = car.transform().position();
    EXPECT_GT(p.x, 4);
    EXPECT_NEAR(p.z, 0, 1e-3);
    seconds(5);
    EXPECT_FLOAT_EQ(controller.speed, controller.max_speed);
}

TEST_F(Driving, ReleasingRollsToAStopAndBrakingReverses) {
    input->key_down("up");
    seconds(1);
    input->key_up("up");
    seconds(5);
    EXPECT_EQ(controller.speed, 0);
    input->key_down("s");
    seconds(3);
    EXPECT_FLOAT_EQ(controller.speed, -controller.max_reverse_speed);
    EXPECT_LT(car.transform().position().z, 12);
}

TEST_F(Driving, SteeringTurnsOnlyWhileRollingAndNotWhilePaused) {
    input->key_down("d");
    seconds(1);
    EXPECT_TRUE(eng::math::rotation_equals(car.transform().rotation(), eng::math::identity())) << "no turn standing still";
    input->key_down("w");
    seconds(2);
    EXPECT_GT(car.transform().forward().x, 0.1f) << "right turn from facing +z";
    world.set_time_scale(0);
    eng::vec3 held = car.transform().position();
    seconds(1);
    EXPECT_EQ(car.transform().position(), held);
}

TEST(ChaseCameraTest, FindsItsTargetByTagAndSitsBehindAndAbove) {
    eng::World world;
    auto& car = world.create_object("Car");
    car.set_tag("player");
    car.transform().set_position({5, 0, 5});
    auto& cam = world.create_object("Camera");
    auto& chase = cam.add_component<eng::ChaseCamera>();
    chase.target_tag = "player";
    chase.follow_rate = 0;
    world.step(1.0 / 60);
    eng::vec3 p = cam.transform().position();
    EXPECT_NEAR(p.x, 5, 1e-4);
    EXPECT_NEAR(p.y, chase.height, 1e-4);
    EXPECT_NEAR(p.z, 5 - chase.distance, 1e-4);
    EXPECT_GT(cam.transform().forward().z, 0.9f) << "looks at the car";
}

}  // namespace
