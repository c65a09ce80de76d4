/*
 * Cycles through a list of characters, keeping one active. counter is the index of the current one
 * and _temp refers to the same object, so both must change together, which the two buttons do
 * through show_character.
 */
#include "game/showcase/MainController.hpp"

#include <string>

#include "platform/input.hpp"
#include "platform/registration.hpp"
#include "platform/shell.hpp"
#include "platform/world.hpp"

ENG_TYPE(MainController,
         t.field("_mummies", &MainController::_mummies);
         t.field("_style", &MainController::_style);
         t.state("counter", &MainController::counter);
         t.state("_temp", &MainController::_temp);
         t.rule([](const MainController& c, eng::Validation& v) {
             // start() takes the front of the list and would have nothing to take from an empty
             // one.
             if (c._mummies.empty()) v.fail("_mummies needs at least one character");
             for (std::size_t i = 0; i < c._mummies.size(); ++i)
                 if (!c._mummies[i]) v.fail("_mummies/" + std::to_string(i) + " is not set");
         });)

void MainController::start() { _temp = _mummies.front(); }

void MainController::frame() {
    if (eng::input::key_down(world(), "s"))
        eng::shell::save_screenshot(world(), std::to_string(world().frame_count()) + ".png");
}

void MainController::gui() {
    const float w = static_cast<float>(eng::gui::screen_width());
    const float h = static_cast<float>(eng::gui::screen_height());
    const int last = static_cast<int>(_mummies.size()) - 1;
    if (eng::gui::button({w * 0.5f - 50, 5, 50, 50}, "<<")) {
        // Wraps round: with three characters, going back from 0 gives 2, and going forward from 2
        // gives 0.
        if (--counter < 0) counter = last;
        show_character();
    }
    if (eng::gui::button({w * 0.5f + 50, 5, 50, 50}, ">>")) {
        if (++counter > last) counter = 0;
        show_character();
    }
    eng::gui::label({w * 0.5f, h - 50, 300, 50}, "Stop camera rotation RMB, zoom MMB", _style);
}

void MainController::show_character() {
    // Hiding comes first so that a list of one character ends with it active again.
    _temp->set_active(false);
    _temp = _mummies[static_cast<std::size_t>(counter)];
    _temp->set_active(true);
}
