/*
 * Holds the caller until a due time, by sleep and then by polling the clock.
 */
#include "app/window/frame_pacer.hpp"

namespace app::window {

namespace {
// A sleep can wake this late; the rest is spun.
constexpr double sleep_slack_seconds = 0.002;
}  // namespace

FramePacer::FramePacer(double period_seconds, std::function<double()> clock, std::function<void(double)> sleep)
    : period_(period_seconds), clock_(std::move(clock)), sleep_(std::move(sleep)) {}

double FramePacer::wait() {
    double now = clock_();
    // The negative start value makes the first call return at once.
    if (due_ < 0 || now > due_ + period_) {
        due_ = now + period_;
        return 0;
    }
    const double start = now;
    if (due_ - now > sleep_slack_seconds) sleep_(due_ - now - sleep_slack_seconds);
    while ((now = clock_()) < due_) {
    }
    // Advancing from the due time, not from now, keeps small overruns from adding up.
    due_ += period_;
    return now - start;
}

}  // namespace app::window
