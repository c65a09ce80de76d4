// The windowed run as the benchmark mode drives it: with the cap lifted the loop neither waits for
// vsync nor for the limiter, every frame is reported with its cost, the report can end the run, and
// the GL renderer's name is passed on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/window/window_entry.hpp"
#include "app/window/window_runner.hpp"
#include "platform/log.hpp"
#include "support/display.hpp"
#include "support/scratch_dir.hpp"
#include "window/test_profile.hpp"

namespace {

TEST(MeasuredWindowRun, ReportsEachFrameUncappedAndStopsWhenTheReportSays) {
    if (!test_support::have_display()) GTEST_SKIP() << "no display (run under xvfb-run to draw a frame)";
    test_support::ScratchDir scratch("window-measured");
    app::Options options;
    options.data_dir = scratch.path();
    options.seed = 3;
    options.gl_profile = app::window::gl_profile_name(window_test::profile());
    app::Game game(options);
    ASSERT_TRUE(game.boot());

    eng::LogCapture log;
    std::string renderer;
    std::vector<double> frames;
    app::window::RunHooks hooks;
    hooks.uncapped = true;
    hooks.opened = [&](const std::string& name) { renderer = name; };
    hooks.frame_done = [&](double seconds) {
        frames.push_back(seconds);
        return frames.size() < 5;
    };
    EXPECT_EQ(app::window::run_game_window(game, options, hooks), 0);

    EXPECT_EQ(frames.size(), 5u);
    for (double seconds : frames) EXPECT_GT(seconds, 0);
    EXPECT_FALSE(renderer.empty());
    EXPECT_NE(renderer, "unknown");
    EXPECT_TRUE(log.contains("frame pacing: none (uncapped)"));
}

}  // namespace
