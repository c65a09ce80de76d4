#pragma once
// Keeps the windowed loop to a steady rate when the display does not (no vsync, or a virtual
// display that never waits): each frame has a due time one period after the last, the loop
// sleeps until then and spins the last moment, so frames come evenly and not a little late.
// A loop that falls more than a frame behind starts a fresh schedule instead of racing to
// catch up.
#include <functional>

namespace app::window {

class FramePacer {
public:
    // `clock` gives seconds; `sleep` waits about that many seconds.
    FramePacer(double period_seconds, std::function<double()> clock, std::function<void(double)> sleep);

    // Waits for the next frame's due time; returns the seconds slept.
    double wait();
    double period() const { return period_; }

private:
    double period_;
    std::function<double()> clock_;
    std::function<void(double)> sleep_;
    double due_ = -1;
};

}  // namespace app::window
