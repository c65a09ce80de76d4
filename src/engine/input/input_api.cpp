/*
 * Lets code that holds only a World ask about this frame's input: the queries find the world's
 * InputSystem and forward to it. Without that system they answer false, 0 or an empty list, so
 * callers need no check of their own.
 */
#include <string>

#include "engine/input/input_system.hpp"
#include "platform/input.hpp"

namespace eng::input {

namespace {
const InputSystem* of(const World* world) { return world ? world->system<InputSystem>() : nullptr; }
std::string mouse_key(int button) { return "mouse " + std::to_string(button); }
}  // namespace

bool key(const World& world, std::string_view name) {
    auto* in = of(&world);
    return in && in->held(name);
}
bool key_down(const World& world, std::string_view name) {
    auto* in = of(&world);
    return in && in->went_down(name);
}
std::vector<std::string> keys_down(const World& world) {
    auto* in = of(&world);
    return in ? in->downs() : std::vector<std::string>{};
}
bool key_up(const World& world, std::string_view name) {
    auto* in = of(&world);
    return in && in->went_up(name);
}
// Button 0 becomes the key "mouse 0" and shares the key sets with the keyboard. Names exist for 0
// to 4; button 7 logs an unknown name and reads as false.
bool mouse_button(const World& world, int button) { return key(world, mouse_key(button)); }
bool mouse_button_down(const World& world, int button) { return key_down(world, mouse_key(button)); }
bool mouse_button_up(const World& world, int button) { return key_up(world, mouse_key(button)); }
float axis(const World& world, std::string_view name) {
    auto* in = of(&world);
    return in ? in->axis(name) : 0.0f;
}
int screen_width(const World& world) {
    auto* in = of(&world);
    return in ? in->screen_width() : 0;
}
int screen_height(const World& world) {
    auto* in = of(&world);
    return in ? in->screen_height() : 0;
}

bool is_key_name(std::string_view name) {
    return InputSystem::is_known(name);
}

}  // namespace eng::input
