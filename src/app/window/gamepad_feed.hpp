#pragma once
// Game controllers as the window sees them: each pad that is plugged in is opened, and its sticks,
// triggers and buttons go to the input feed as the axes "Gamepad LeftX", "Gamepad LeftY",
// "Gamepad LeftTrigger", "Gamepad RightTrigger" and the keys "gamepad a" and the like.
#include <SDL.h>

#include <string_view>
#include <vector>

namespace eng {
class InputSystem;
}

namespace app::window {

// The feed's name of a controller axis, or "" for one the game does not read.
std::string_view gamepad_axis_name(int sdl_axis);
// A raw axis reading as the feed takes it: sticks -1..1 with up and right positive, triggers 0..1.
float gamepad_axis_value(int sdl_axis, int raw);
// The feed's key of a controller button, or "" for one the game does not read.
std::string_view gamepad_button_key(int sdl_button);

class GamepadFeed {
public:
    GamepadFeed();
    ~GamepadFeed();
    GamepadFeed(const GamepadFeed&) = delete;
    GamepadFeed& operator=(const GamepadFeed&) = delete;

    // Takes the controller events among the window's events; false for any other event.
    bool handle(const SDL_Event& event, eng::InputSystem* feed);

private:
    void release_all(eng::InputSystem* feed);
    bool started_ = false;
    std::vector<SDL_GameController*> pads_;
};

}  // namespace app::window
