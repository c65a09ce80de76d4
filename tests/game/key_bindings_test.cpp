// The driving keys from the player's settings file reach the car; the arrows always drive.
#include <gtest/gtest.h>

#include "engine/input/input_system.hpp"
#include "engine/physics/bullet_physics.hpp"
#include "platform/physics.hpp"
#include "platform/user_settings.hpp"
#include "platform/vehicles.hpp"
#include "platform/world.hpp"

namespace {

// Builds a small world with a slab, a car and a keyboard driver, then presses one key at a time
// and reads the throttle and steering that reach the car. The bindings are set before the driver
// is created. A rebound action leaves its usual letter dead, while the up arrow keeps working
// beside the new key.
TEST(KeyBindings, TheKeyboardDriverDrivesWithThePlayersKeys) {
    eng::World world;
    auto& input = world.add_system(std::make_unique<eng::InputSystem>());
    world.add_system(std::make_unique<eng::BulletPhysics>(world));
    auto& settings = eng::user_settings(world);
    settings.key_bindings["accelerate"] = "i";
    settings.key_bindings["steer_left"] = "j";
    eng::CarController* car = nullptr;
    {
        eng::World::CreationBatch batch(world);
        auto& ground = world.create_object("Ground");
        ground.transform().set_position({0, -0.5f, 0});
        auto& slab = ground.add_component<eng::BoxCollider>();
        slab.size = {200, 1, 200};
        slab.walkable = true;
        auto& o = world.create_object("Car");
        o.transform().set_position({0, 0.4f, 0});
        o.add_component<eng::Rigidbody>().mass = 1200;
        o.add_component<eng::BoxCollider>().size = {1.9f, 0.9f, 4};
        car = &o.add_component<eng::CarController>();
        o.add_component<eng::KeyboardDriver>();
    }
    // Three steps, 0.05 s in all, give a key change time to travel from the input system to the
    // car.
    auto step = [&] {
        for (int i = 0; i < 3; ++i) world.step(1.0 / 60);
    };
    struct Case {
        const char* key;
        float throttle, steer;
    } cases[] = {{"i", 1, 0}, {"up", 1, 0}, {"j", 0, -1}, {"w", 0, 0}, {"a", 0, 0}, {"s", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        input.key_down(c.key);
        step();
        EXPECT_FLOAT_EQ(car->input.throttle, c.throttle);
        EXPECT_FLOAT_EQ(car->input.steer, c.steer);
        input.key_up(c.key);
        // Stepping after the release clears the car's input, so one key cannot colour the next
        // case.
        step();
    }
}

}  // namespace
