#pragma once
// The windowed run: open the window, run frames in real time until the player closes it or
// the game quits, then write the state dump if one was asked for.
#include "app/app.hpp"
#include "app/window/window_entry.hpp"

namespace app::window {

// 2 when no window can be opened (with a line saying why), 1 when a requested screenshot or
// state dump cannot be written, else 0.
int run_game_window(Game& game, const Options& options, const RunHooks& hooks = {});

}  // namespace app::window
