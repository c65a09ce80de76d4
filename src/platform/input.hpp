#pragma once
// Keyboard and mouse as the game reads them once per frame. Keys go by name: letters and digits
// ("s", "7"), "space", "escape", "return", "tab", "backspace", "left shift", "right shift",
// "left ctrl", "right ctrl", "left alt", "right alt", "up", "down", "left", "right", "f1".."f12",
// and the mouse buttons "mouse 0" (left), "mouse 1" (right), "mouse 2" (middle).
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.hpp"

namespace eng { class World; }

namespace eng::input {

// Every question is asked of a world: the caller's own, through its world().
// Held now.
bool key(const World& world, std::string_view name);
// Went down / up in this frame: true for exactly one frame per press / release.
bool key_down(const World& world, std::string_view name);
bool key_up(const World& world, std::string_view name);
// Every key that went down in this frame, mouse and gamepad buttons included, in name order.
std::vector<std::string> keys_down(const World& world);

bool mouse_button(const World& world, int button);
bool mouse_button_down(const World& world, int button);
bool mouse_button_up(const World& world, int button);

// "Mouse X", "Mouse Y" (movement in this frame, up positive) and "Mouse ScrollWheel"; a game
// controller's "Gamepad LeftX", "Gamepad LeftY" (-1..1) and "Gamepad LeftTrigger",
// "Gamepad RightTrigger" (0..1). Its buttons are keys: "gamepad a", "gamepad b", ...
float axis(const World& world, std::string_view name);

// 0 by 0 in a world without input.
int screen_width(const World& world);
int screen_height(const World& world);

// Whether the engine knows a key of that name (any case).
bool is_key_name(std::string_view name);

}  // namespace eng::input
