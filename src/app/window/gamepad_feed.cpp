/*
 * Turns SDL controller events into axis values and key presses on an input feed. An event enters
 * through handle, which maps its axis or button to a feed name and passes the result on; controls
 * without a name are dropped. The list of opened pads ties the events together: a connection adds
 * to it, and a removal or the destructor closes what it holds. The names carry no pad number, so
 * several pads drive the same axes and keys.
 */
#include "app/window/gamepad_feed.hpp"

#include <algorithm>
#include <string>

#include "engine/input/input_system.hpp"
#include "platform/log.hpp"

namespace app::window {

std::string_view gamepad_axis_name(int sdl_axis) {
    switch (sdl_axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: return "Gamepad LeftX";
        case SDL_CONTROLLER_AXIS_LEFTY: return "Gamepad LeftY";
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return "Gamepad LeftTrigger";
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return "Gamepad RightTrigger";
        default: return {};
    }
}

// The division takes -32768 slightly below -1, so the clamp brings it back to exactly -1; 16384
// comes out as about 0.5.
float gamepad_axis_value(int sdl_axis, int raw) {
    // SDL reports -32768..32767, triggers 0..32767, and a stick pushed up as negative.
    float v = std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
    // A stick pushed fully up arrives as -32767, becomes -1 and leaves as 1.
    if (sdl_axis == SDL_CONTROLLER_AXIS_LEFTY) v = -v;
    if (sdl_axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || sdl_axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT)
        v = std::max(v, 0.0f);
    return v;
}

std::string_view gamepad_button_key(int sdl_button) {
    switch (sdl_button) {
        case SDL_CONTROLLER_BUTTON_A: return "gamepad a";
        case SDL_CONTROLLER_BUTTON_B: return "gamepad b";
        case SDL_CONTROLLER_BUTTON_X: return "gamepad x";
        case SDL_CONTROLLER_BUTTON_Y: return "gamepad y";
        case SDL_CONTROLLER_BUTTON_START: return "gamepad start";
        case SDL_CONTROLLER_BUTTON_BACK: return "gamepad back";
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return "gamepad left shoulder";
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return "gamepad right shoulder";
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return "gamepad dpad up";
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "gamepad dpad down";
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "gamepad dpad left";
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "gamepad dpad right";
        default: return {};
    }
}

GamepadFeed::GamepadFeed() {
    // Without the subsystem the game still plays from the keyboard and the screen.
    started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!started_) eng::Log::machine(eng::LogLevel::warning, std::string("game controllers are not available: ") + SDL_GetError());
}

// Pads are closed while the subsystem is still running. SDL counts the starts of a subsystem, so
// the quit runs only to match a start that succeeded.
GamepadFeed::~GamepadFeed() {
    for (auto* pad : pads_) SDL_GameControllerClose(pad);
    if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// Zeroes the named axes, but lifts only keys the feed reports as held, so no key_up goes out for a
// button that was not down. The loops walk SDL's whole ranges and skip empty names, so a control
// added to the name functions is released here too.
void GamepadFeed::release_all(eng::InputSystem* feed) {
    if (!feed) return;
    for (int axis = 0; axis < SDL_CONTROLLER_AXIS_MAX; ++axis)
        if (auto name = gamepad_axis_name(axis); !name.empty()) feed->set_gamepad_axis(name, 0);
    for (int button = 0; button < SDL_CONTROLLER_BUTTON_MAX; ++button)
        if (auto key = gamepad_button_key(button); !key.empty() && feed->held(key)) feed->key_up(key);
}

bool GamepadFeed::handle(const SDL_Event& e, eng::InputSystem* feed) {
    switch (e.type) {
        // Here `which` is a device index, as SDL_GameControllerOpen wants. In the removal event it
        // is an instance id, so the pad is found there by comparing ids.
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
                pads_.push_back(pad);
                eng::Log::machine(eng::LogLevel::info, std::string("game controller connected: ") + SDL_GameControllerName(pad));
            }
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            for (auto it = pads_.begin(); it != pads_.end(); ++it)
                if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == e.cdevice.which) {
                    SDL_GameControllerClose(*it);
                    // The erase invalidates `it`, so the loop has to end right after it.
                    pads_.erase(it);
                    break;
                }
            // A pad pulled out mid-turn must not leave the car steering or the throttle down.
            release_all(feed);
            return true;
        // A null feed or an unnamed axis still gives true: the event was a controller's, so it
        // counts as taken.
        case SDL_CONTROLLERAXISMOTION:
            if (auto name = gamepad_axis_name(e.caxis.axis); feed && !name.empty())
                feed->set_gamepad_axis(name, gamepad_axis_value(e.caxis.axis, e.caxis.value));
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (auto key = gamepad_button_key(e.cbutton.button); feed && !key.empty()) {
                if (e.type == SDL_CONTROLLERBUTTONDOWN) feed->key_down(key);
                else feed->key_up(key);
            }
            return true;
        default: return false;
    }
}

}  // namespace app::window
