#pragma once
#include <vector>

#include "platform/behaviour.hpp"
#include "platform/gui.hpp"

// The showcase: one character at a time, "<<" and ">>" to go round them, a help line, and S to
// save a screenshot named by the frame number.
class MainController : public eng::Behaviour {
public:
    std::vector<eng::ObjectRef> _mummies;
    eng::gui::Style _style;
    int counter = 0;
    eng::ObjectRef _temp;

    void start() override;
    void frame() override;
    void gui() override;

private:
    void show_character();
};
