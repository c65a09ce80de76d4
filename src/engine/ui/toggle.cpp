/*
 * Flips a toggle and runs its bindings on a change of state; toggle() and invoke() check and note
 * the flip first, while set_is_on() does neither.
 */
#include "platform/ui.hpp"

#include "engine/core/input_journal.hpp"
#include "platform/world.hpp"

namespace eng {

bool Toggle::clickable() const { return interactable && is_active_and_enabled() && !behind_modal(*this); }

void Toggle::set_is_on(bool on) {
    if (is_on == on) return;
    // Stored before the bindings run, so they see the new state, and a binding that sets this same
    // state again returns at the check above instead of looping.
    is_on = on;
    run_bindings(on_value_changed);
}

bool Toggle::toggle() {
    if (!clickable()) return false;
    if (auto* journal = world().service<InputJournal>()) journal->note("toggle " + game_object().path());
    set_is_on(!is_on);
    return true;
}

bool Toggle::invoke() {
    if (!clickable()) return false;
    if (auto* journal = world().service<InputJournal>()) journal->note_caused("toggle " + game_object().path());
    set_is_on(!is_on);
    return true;
}

}  // namespace eng

ENG_TYPE_AS(eng::Toggle, Toggle,
            t.field("is_on", &eng::Toggle::is_on)
                .field("interactable", &eng::Toggle::interactable)
                .field("on_value_changed", &eng::Toggle::on_value_changed););
