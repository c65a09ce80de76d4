// The shipped game's first level, driven with the throttle held: the player's car is drawn
// between its physics poses in every frame (nothing in the game moves it between steps by
// hand, which would leave it drawn at its physics pose and judder again), it is seen moving
// in every frame, and the car camera's view keeps an even distance behind it.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "app/app.hpp"
#include "app/scenario_runner.hpp"
#include "engine/input/input_system.hpp"
#include "platform/drawn_pose.hpp"
#include "platform/vehicles.hpp"
#include "platform/world.hpp"
#include "support/scratch_dir.hpp"

namespace {

TEST(DrawnLevel, ThePlayersCarIsDrawnBetweenItsPhysicsStepsWhileItDrives) {
    test_support::ScratchDir data{"tr-drawn-level"};
    app::Options options;
    options.headless = true;
    options.seed = 5;
    options.data_dir = data.path();
    app::Game game(options);
    ASSERT_TRUE(game.boot());
    eng::World& world = game.world();
    auto* feed = world.system<eng::InputSystem>();
    ASSERT_NE(feed, nullptr);

    std::ostringstream out;
    const int opened = app::ScenarioRunner(world, 60).run_text("open.txt",
                                                               "wait 3.5\n"
                                                               "click Canvas/MainPanel/ModeSelect\n"
                                                               "click Canvas/Modes/EnvButton1\n"
                                                               "click Canvas/Environment1/Level1\n"
                                                               "frames 1\n"
                                                               "expect-scene Mode1\n",
                                                               out);
    ASSERT_EQ(opened, 0) << out.str();
    eng::GameObject* car = world.find_with_tag("player");
    ASSERT_NE(car, nullptr);
    auto* camera = world.find_object_of_type<eng::CarCamera>();
    ASSERT_NE(camera, nullptr);

    feed->key_down("w");
    const eng::DrawnPoses& drawn = eng::DrawnPoses::of(world);
    float last_z = 0, last_view = 0, last_view_change = 0, view_jolt = 0;
    int interpolated = 0, still = 0;
    for (int f = 0; f < 180; ++f) {
        game.step_headless();
        eng::Pose before, after;
        ASSERT_TRUE(drawn.physics_poses(car->transform(), before, after));
        const eng::Pose want = eng::DrawnPoses::between(before, after, world.physics_step_fraction());
        const eng::Pose got = drawn.pose(car->transform());
        ASSERT_LT(glm::distance(got.position, want.position), 1e-3f) << "frame " << f;
        interpolated += glm::distance(got.position, car->transform().position()) > 1e-3f;
        if (f >= 60) {  // under way
            const float along = glm::dot(got.position, car->transform().forward());
            still += along <= last_z;
        }
        const float view = glm::distance(drawn.pose(camera->transform()).position, got.position);
        if (f >= 60) view_jolt = std::max(view_jolt, std::fabs((view - last_view) - last_view_change));
        last_view_change = view - last_view;
        last_view = view;
        last_z = glm::dot(got.position, car->transform().forward());
    }
    EXPECT_GT(interpolated, 100) << "the car is drawn between its steps, not where the last one left it";
    EXPECT_EQ(still, 0) << "frames that showed the car standing still";
    // The view falls back as the car speeds up, evenly: drawn after the physics poses it would
    // lurch 20 cm back at every step that falls between frames.
    EXPECT_LT(view_jolt, 0.005f);
}

}  // namespace
