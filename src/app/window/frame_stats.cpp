/*
 * Collects frame times in two pairs of lists, one for the current log period and one for the whole
 * run, and reduces either pair to averages, percentiles and counts. The caller decides when a
 * period ends by calling reset_window(); the run's lists keep growing.
 */
#include "app/window/frame_stats.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace app::window {

void FrameStats::record(double interval_seconds, double work_seconds) {
    window_intervals_.push_back(interval_seconds);
    window_work_.push_back(work_seconds);
    all_intervals_.push_back(interval_seconds);
    all_work_.push_back(work_seconds);
}

void FrameStats::reset_window() {
    window_intervals_.clear();
    window_work_.clear();
}

FrameSummary FrameStats::summarise(const std::vector<double>& intervals, const std::vector<double>& work) {
    FrameSummary s;
    s.frames = static_cast<int>(work.size());
    // Leaves the summary at zero, since the mean, the percentiles and back() below need at least
    // one frame.
    if (work.empty()) return s;
    s.seconds = std::accumulate(intervals.begin(), intervals.end(), 0.0);
    s.fps = s.seconds > 0 ? static_cast<double>(intervals.size()) / s.seconds : 0;
    std::vector<double> sorted = work;
    std::sort(sorted.begin(), sorted.end());
    auto at = [&](double fraction) {
        // Nearest rank: the smallest time that `fraction` of the frames do not exceed.
        auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(sorted.size())));
        // Times are kept in seconds and reported in milliseconds. With 10 frames, p50 has rank 5
        // and reads index 4, while p99 has rank ceil(9.9) = 10 and reads the slowest.
        return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1] * 1000;
    };
    s.mean_ms = std::accumulate(sorted.begin(), sorted.end(), 0.0) / static_cast<double>(sorted.size()) * 1000;
    s.p50_ms = at(0.5);
    s.p99_ms = at(0.99);
    s.max_ms = sorted.back() * 1000;
    // The comparison is strict: a 16.6 ms frame is within budget and a 16.8 ms one is over it.
    s.over_budget = static_cast<int>(std::count_if(work.begin(), work.end(), [](double w) { return w * 1000 > budget_ms; }));
    s.late_intervals =
        static_cast<int>(std::count_if(intervals.begin(), intervals.end(), [](double w) { return w * 1000 > budget_ms; }));
    return s;
}

std::string FrameStats::describe(const std::string& what, const FrameSummary& s) {
    return fmt::format("{}: {} frames in {:.2f} s ({:.1f} fps), mean {:.1f} ms, p50 {:.1f} ms, p99 {:.1f} ms, "
                       "max {:.1f} ms, {} over {:.1f} ms ({:.2f}%), {} late intervals",
                       what, s.frames, s.seconds, s.fps, s.mean_ms, s.p50_ms, s.p99_ms, s.max_ms, s.over_budget,
                       budget_ms, s.over_budget_percent(), s.late_intervals);
}

}  // namespace app::window
