#include <gtest/gtest.h>

#include <vector>

#include "app/window/frame_pacer.hpp"
#include "app/window/frame_stats.hpp"

namespace {

using app::window::FramePacer;
using app::window::FrameStats;

TEST(FrameStats, SummaryCountsFramesOverTheBudgetAndTakesNearestRankPercentiles) {
    std::vector<double> intervals(100, 1.0 / 60), work;
    for (int i = 1; i <= 100; ++i) work.push_back(i * 0.0002);  // 0.2 ms .. 20 ms
    intervals[10] = 0.040;                                        // one stall between frames
    auto s = FrameStats::summarise(intervals, work);
    EXPECT_EQ(s.frames, 100);
    EXPECT_NEAR(s.p50_ms, 10.0, 1e-9);
    EXPECT_NEAR(s.p99_ms, 19.8, 1e-9);
    EXPECT_NEAR(s.max_ms, 20.0, 1e-9);
    EXPECT_EQ(s.over_budget, 17);  // 16.8 ms .. 20 ms
    EXPECT_NEAR(s.over_budget_percent(), 17.0, 1e-9);
    EXPECT_EQ(s.late_intervals, 1);
    EXPECT_NEAR(s.fps, 100 / (99.0 / 60 + 0.040), 1e-6);
    EXPECT_NE(FrameStats::describe("frame times", s).find("17 over 16.7 ms (17.00%)"), std::string::npos);

    auto none = FrameStats::summarise({}, {});
    EXPECT_EQ(none.frames, 0);
    EXPECT_EQ(none.over_budget_percent(), 0);
}

TEST(FrameStats, TheLogWindowStartsAfreshWhileTheRunKeepsEverything) {
    FrameStats stats;
    for (int i = 0; i < 30; ++i) stats.record(1.0 / 60, 0.005);
    stats.reset_window();
    stats.record(1.0 / 60, 0.030);
    EXPECT_EQ(stats.window().frames, 1);
    EXPECT_EQ(stats.window().over_budget, 1);
    EXPECT_EQ(stats.whole_run().frames, 31);
}

// A clock that moves only when the pacer sleeps or spins (each look at it costs 0.1 ms).
struct FakeTime {
    double now = 0;
    std::vector<double> sleeps;
};

TEST(FramePacer, FramesComeOnePeriodApartAndAStallStartsAFreshSchedule) {
    FakeTime t;
    FramePacer pacer(
        0.010, [&] { return t.now += 0.0001; }, [&](double s) { t.sleeps.push_back(s); t.now += s; });
    pacer.wait();  // the first call only sets the schedule
    std::vector<double> starts;
    for (int i = 0; i < 5; ++i) {
        t.now += 0.003;  // a frame's work
        pacer.wait();
        starts.push_back(t.now);
    }
    for (std::size_t i = 1; i < starts.size(); ++i) EXPECT_NEAR(starts[i] - starts[i - 1], 0.010, 0.0003);
    EXPECT_FALSE(t.sleeps.empty());
    for (double s : t.sleeps) EXPECT_GT(s, 0);

    t.now += 0.050;  // a long frame: no burst of catch-up frames after it
    EXPECT_EQ(pacer.wait(), 0);
    double before = t.now;
    pacer.wait();
    EXPECT_NEAR(t.now - before, 0.010, 0.0005);
}

}  // namespace
