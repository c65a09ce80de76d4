#include "app/window/key_names.hpp"

#include <map>

#include "engine/input/input_system.hpp"

namespace app::window {

std::string input_key_name(std::string_view window_name) {
    // Punctuation is named by its character, and a few keys are spelt as one word. A phone's
    // back button ("AC Back") is Escape, so it does what Escape does on every screen.
    static const std::map<std::string, std::string, std::less<>> renamed = {
        {"-", "minus"},         {"=", "equals"},         {",", "comma"},         {".", "period"},
        {"/", "slash"},         {";", "semicolon"},      {"'", "quote"},         {"`", "backquote"},
        {"[", "left bracket"},  {"]", "right bracket"},  {"\\", "backslash"},    {"capslock", "caps lock"},
        {"pageup", "page up"},  {"pagedown", "page down"}, {"keypad enter", "enter"},
        {"ac back", "escape"},
    };
    std::string name = eng::InputSystem::normalise(window_name);
    if (auto it = renamed.find(name); it != renamed.end()) name = it->second;
    return eng::InputSystem::is_known(name) ? name : std::string();
}

std::string input_mouse_name(int window_button) {
    // Not simply the number minus one: buttons 2 and 3 cross over.
    switch (window_button) {
        case 1: return "mouse 0";
        case 3: return "mouse 1";
        case 2: return "mouse 2";
        default: return {};
    }
}

}  // namespace app::window
