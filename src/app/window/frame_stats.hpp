#pragma once
// Frame times of the windowed game: what the F3 overlay shows and what the log gets, so a run
// can be measured. A frame's time is the work from the start of the frame to the picture being
// handed to the display (pacing waits not counted); its interval is the time since the frame
// before began, which the frame rate follows.
#include <string>
#include <vector>

namespace app::window {

struct FrameSummary {
    int frames = 0;
    double seconds = 0;  // sum of the intervals
    double fps = 0;
    double mean_ms = 0, p50_ms = 0, p99_ms = 0, max_ms = 0;
    int over_budget = 0;       // frames whose work took longer than the budget
    int late_intervals = 0;    // intervals longer than the budget
    double over_budget_percent() const { return frames ? 100.0 * over_budget / frames : 0; }
};

class FrameStats {
public:
    static constexpr double budget_ms = 16.7;  // one frame at 60 Hz

    void record(double interval_seconds, double work_seconds);
    // Since the last take_window() (the log's period) and over the whole run.
    FrameSummary window() const { return summarise(window_intervals_, window_work_); }
    FrameSummary whole_run() const { return summarise(all_intervals_, all_work_); }
    void reset_window();

    static FrameSummary summarise(const std::vector<double>& intervals, const std::vector<double>& work);
    // "frame times: 300 frames in 5.00 s (60.0 fps), mean 6.1 ms, p50 6.0 ms, p99 9.8 ms,
    //  max 12.0 ms, 0 over 16.7 ms (0.00%), 0 late intervals"
    static std::string describe(const std::string& what, const FrameSummary& s);

private:
    std::vector<double> window_intervals_, window_work_, all_intervals_, all_work_;
};

}  // namespace app::window
