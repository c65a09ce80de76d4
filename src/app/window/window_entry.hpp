#pragma once
// The door from the runner to the windowed game. The window module fills it in when it is
// linked (the executable links it; the runner's own tests do not), so the runner needs no
// window library of its own.
#include <functional>
#include <string>

#include "app/app.hpp"

namespace app::window {

// What a caller that measures the windowed run asks of it (the benchmark mode).
struct RunHooks {
    // Frames as fast as they come: no vsync, no limiter.
    bool uncapped = false;
    // Once the window is open: the GL renderer's name.
    std::function<void(const std::string& renderer)> opened;
    // After every frame with its real seconds (events, world step, drawing, showing); false ends
    // the run.
    std::function<bool(double seconds)> frame_done;
};

using Runner = std::function<int(Game& game, const Options& options, const RunHooks& hooks)>;

// Returns true, so a module can register from a static initialiser.
bool set_runner(Runner runner);

// Runs the game in a window until it is closed; the exit status. Without a window module in
// this build: an error line and status 2.
int run(Game& game, const Options& options, const RunHooks& hooks = {});

}  // namespace app::window
