#include <string>

#include "engine/input/input_system.hpp"
#include "platform/input.hpp"

namespace eng::input {

namespace {
const InputSystem* current() {
    World* world = World::current();
    return world ? world->system<InputSystem>() : nullptr;
}
std::string mouse_key(int button) { return "mouse " + std::to_string(button); }
}  // namespace

bool key(std::string_view name) {
    auto* in = current();
    return in && in->held(name);
}
bool key_down(std::string_view name) {
    auto* in = current();
    return in && in->went_down(name);
}
bool key_up(std::string_view name) {
    auto* in = current();
    return in && in->went_up(name);
}
bool mouse_button(int button) { return key(mouse_key(button)); }
bool mouse_button_down(int button) { return key_down(mouse_key(button)); }
bool mouse_button_up(int button) { return key_up(mouse_key(button)); }

float axis(std::string_view name) {
    auto* in = current();
    return in ? in->axis(name) : 0.0f;
}

int screen_width() {
    auto* in = current();
    return in ? in->screen_width() : 0;
}
int screen_height() {
    auto* in = current();
    return in ? in->screen_height() : 0;
}

bool is_key_name(std::string_view name) {
    return InputSystem::is_known(name);
}

}  // namespace eng::input
