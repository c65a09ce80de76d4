/*
 * Runs a button's bindings when it may be pressed, first noting the press in the world's input
 * journal if there is one. A button that is not clickable returns false with nothing noted or run.
 */
#include "platform/ui.hpp"

#include "engine/core/input_journal.hpp"
#include "platform/world.hpp"

namespace eng {

bool Button::clickable() const { return interactable && is_active_and_enabled() && !behind_modal(*this); }

bool Button::click() {
    if (!clickable()) return false;
    if (auto* journal = world().service<InputJournal>()) journal->note("click " + game_object().path());
    run_bindings(on_click);
    return true;
}

// Same steps as click(), but the note marks the press as caused by another input.
bool Button::invoke() {
    if (!clickable()) return false;
    if (auto* journal = world().service<InputJournal>()) journal->note_caused("click " + game_object().path());
    run_bindings(on_click);
    return true;
}

}  // namespace eng

ENG_TYPE_AS(eng::Button, Button,
            t.field("interactable", &eng::Button::interactable).field("on_click", &eng::Button::on_click);
            t.state("held", &eng::Button::held);)
