#pragma once
// The controls of the last complete GUI pass, as the state dump shows them: the screen size, then
// each button and label in drawing order. Whichever backend draws the GUI keeps one (the headless
// recorder inside itself, the window as a system of its world), so a windowed run and its
// headless replay dump the same "gui".
#include <string>
#include <vector>

#include "platform/gui.hpp"
#include "platform/world.hpp"

namespace eng {

class GuiPassRecord : public System {
public:
    struct Control {
        std::string kind;  // "button" or "label"
        gui::Rect rect;
        std::string text;
        bool clicked = false;
    };

    void set_screen_size(int width, int height);
    void begin_pass(int width, int height);
    void add(Control control);
    // The pass just drawn becomes the last one; without a begun pass nothing changes.
    void end_pass();
    bool in_pass() const { return in_pass_; }

    const std::vector<Control>& last_pass() const { return last_pass_; }
    void dump(nlohmann::json& state) const override;

private:
    int width_ = 0, height_ = 0;
    bool in_pass_ = false;
    std::vector<Control> current_pass_, last_pass_;
};

}  // namespace eng
