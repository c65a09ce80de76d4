#pragma once
// The window library's key names turned into the input feed's names.
#include <string>
#include <string_view>

namespace app::window {

// The feed's name for a key the window library calls `window_name` ("Left Shift", "Return",
// "-"), or "" for a key the game has no name for (those are not fed, so they log nothing).
std::string input_key_name(std::string_view window_name);

// "mouse 0" (left), "mouse 1" (right), "mouse 2" (middle) from the window library's button
// numbers 1 (left), 3 (right), 2 (middle); "" for other buttons.
std::string input_mouse_name(int window_button);

}  // namespace app::window
