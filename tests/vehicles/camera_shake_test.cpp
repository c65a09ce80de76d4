// The car camera's shake: a blow jitters the view and dies away, and once it has the view is
// exactly where an unshaken one would be (the jitter never feeds back into the follow).
#include <gtest/gtest.h>

#include "engine/input/input_system.hpp"
#include "platform/vehicles.hpp"
#include "platform/visuals.hpp"
#include "platform/world.hpp"

namespace {

struct ChaseRun {
    eng::World world;
    eng::InputSystem* input = &world.add_system(std::make_unique<eng::InputSystem>());
    eng::GameObject* car;
    eng::CarCamera* view;
    ChaseRun() {
        eng::World::CreationBatch batch(world);
        car = &world.create_object("Car");
        auto& camera = world.create_object("Camera");
        camera.add_component<eng::Camera>();
        view = &camera.add_component<eng::CarCamera>();
        view->target = *car;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            // The car drives on, so the view has to follow.
            car->transform().translate({0, 0, 0.2f}, eng::Space::world);
            world.step(1.0 / 60);
        }
    }
    eng::vec3 at() const { return view->transform().position(); }
};

TEST(CarCameraShake, ABlowJittersTheViewThenItSettlesWhereAStillOneWouldBe) {
    ChaseRun still, shaken;
    still.frames(30);
    shaken.frames(30);
    ASSERT_EQ(still.at(), shaken.at());

    shaken.view->add_shake(0.4f);
    still.frames(1);
    shaken.frames(1);
    const float off = glm::length(shaken.at() - still.at());
    EXPECT_GT(off, 0.01f);
    EXPECT_LE(off, 0.4f * 1.5f);
    float largest = 0;
    for (int i = 0; i < 20; ++i) {
        still.frames(1);
        shaken.frames(1);
        largest = std::max(largest, glm::length(shaken.at() - still.at()));
    }
    EXPECT_GT(largest, 0.05f);
    still.frames(60);
    shaken.frames(60);
    EXPECT_EQ(shaken.view->shake, 0);
    EXPECT_LT(glm::length(shaken.at() - still.at()), 1e-4f);

    // Blows add up to no more than a metre; nothing negative shakes.
    shaken.view->add_shake(0.7f);
    shaken.view->add_shake(0.7f);
    EXPECT_FLOAT_EQ(shaken.view->shake, 1.0f);
    still.view->add_shake(-1);
    EXPECT_EQ(still.view->shake, 0);
}

}  // namespace
