// Benchmark mode's level names and its frame-time summary, which decide whether a run is steady.
#include <gtest/gtest.h>

#include "app/benchmark_mode.hpp"

namespace {

// The text is a scene name, optionally followed by a colon and a level number. Without a number
// the level is 1.
TEST(BenchmarkMode, LevelNamesAreScenesOfTheBuildListWithAnOptionalLevelNumber) {
    const std::vector<std::string> scenes = {"Splash", "MainMenu", "Mode1", "Mode2"};
    struct Case {
        std::string text;
        bool ok;
        std::string scene;
        int level;
    };
    // The number must be at least 1, use up all the text after the colon and fit an int:
    // 99999999999 is past 2147483647, so it is refused, not wrapped round.
    const std::vector<Case> cases = {
        {"Mode1", true, "Mode1", 1},   {"Mode2:3", true, "Mode2", 3}, {"Mode9", false, "", 0},
        {"Mode1:0", false, "", 0},     {"Mode1:x", false, "", 0},     {"Mode1:2x", false, "", 0},
        {"Mode1:99999999999", false, "", 0}, {"", false, "", 0},
    };
    for (const auto& c : cases) {
        std::string error;
        auto level = app::parse_benchmark_level(c.text, scenes, error);
        // This has to be an ASSERT, because the lines below dereference level when the case
        // expects one.
        ASSERT_EQ(level.has_value(), c.ok) << c.text << ": " << error;
        if (c.ok) {
            EXPECT_EQ(level->scene, c.scene);
            EXPECT_EQ(level->level, c.level);
        } else {
            EXPECT_NE(error.find("--benchmark"), std::string::npos) << error;
        }
    }
    // A scene called Benchmark is preferred wherever it stands in the list. Without one, Mode1 is
    // chosen here although Splash and MainMenu come first.
    EXPECT_EQ(app::default_benchmark_level(scenes).scene, "Mode1");
    EXPECT_EQ(app::default_benchmark_level({"Mode1", "Benchmark"}).scene, "Benchmark");
}

TEST(BenchmarkMode, SummaryCountsFramesOverBudgetAgainstTheSteadyLimits) {
    // 1000 frames of 5 ms, then the slow ones of each case.
    struct Case {
        int over_16;  // frames of 20 ms
        int over_33;  // frames of 40 ms
        bool steady;
    };
    // The cases sit on the limits: 9 slow frames in 1000 (0.9%) are still steady, 10 (1%) are not,
    // and a single 40 ms frame is enough to fail the run.
    for (const Case c : {Case{0, 0, true}, Case{9, 0, true}, Case{10, 0, false}, Case{0, 1, false}}) {
        std::vector<double> ms(1000 - c.over_16 - c.over_33, 5.0);
        ms.insert(ms.end(), c.over_16, 20.0);
        ms.insert(ms.end(), c.over_33, 40.0);
        auto s = app::summarize_frames(ms);
        EXPECT_EQ(s.frames, 1000u);
        // A 40 ms frame is also over 16.7 ms, so both groups count towards this share: the last
        // case gives 1 / 1000 = 0.001.
        EXPECT_DOUBLE_EQ(s.share_over_16, (c.over_16 + c.over_33) / 1000.0);
        EXPECT_EQ(s.steady(), c.steady) << c.over_16 << " over 16.7 ms, " << c.over_33 << " over 33.3 ms";
    }
    std::vector<double> ramp;
    // With the values 1 to 100, each percentile is a frame time that occurred: p50 is 50, not the
    // interpolated 50.5. The mean is 5050 / 100 = 50.5.
    for (int i = 1; i <= 100; ++i) ramp.push_back(i);
    auto s = app::summarize_frames(ramp);
    EXPECT_DOUBLE_EQ(s.p50_ms, 50);
    EXPECT_DOUBLE_EQ(s.p95_ms, 95);
    EXPECT_DOUBLE_EQ(s.p99_ms, 99);
    EXPECT_DOUBLE_EQ(s.max_ms, 100);
    EXPECT_DOUBLE_EQ(s.mean_ms, 50.5);
    // A run without frames must give a summary too, with no division by its count of zero.
    EXPECT_EQ(app::summarize_frames({}).frames, 0u);
}

}  // namespace
