#pragma once
// The door from the runner to the windowed game. The window module fills it in when it is
// linked (the executable links it; the runner's own tests do not), so the runner needs no
// window library of its own.
#include <functional>

#include "app/app.hpp"

namespace app::window {

using Runner = std::function<int(Game& game, const Options& options)>;

// Returns true, so a module can register from a static initialiser.
bool set_runner(Runner runner);

// Runs the game in a window until it is closed; the exit status. Without a window module in
// this build: an error line and status 2.
int run(Game& game, const Options& options);

}  // namespace app::window
