/*
 * Keeps a slider's value within its limits and runs its bindings when that value changes. slide()
 * and invoke() refuse an unusable slider, note the request and then go through set_value(); they
 * differ only in how the note is marked. Calling set_value() directly skips both the check and the
 * note.
 */
#include <algorithm>

#include "platform/ui.hpp"

#include <fmt/format.h>

#include "engine/core/input_journal.hpp"
#include "platform/world.hpp"

namespace eng {

bool Slider::clickable() const { return interactable && is_active_and_enabled() && !behind_modal(*this); }

void Slider::set_value(float v) {
    // Ordering the limits first matters because std::clamp is undefined when its low bound exceeds
    // its high one. Limits of 10 and 0 with v = 12 give 10.
    float clamped = std::clamp(v, std::min(min_value, max_value), std::max(min_value, max_value));
    if (clamped == value) return;
    value = clamped;
    run_bindings(on_value_changed);
}

bool Slider::slide(float v) {
    if (!clickable()) return false;
    if (auto* journal = world().service<InputJournal>())
        journal->note(fmt::format("slide {:.9g} {}", v, game_object().path()));
    set_value(v);
    // True means the slide was accepted, even if the clamped value was unchanged and no binding
    // ran.
    return true;
}

bool Slider::invoke(float v) {
    if (!clickable()) return false;
    if (auto* journal = world().service<InputJournal>())
        journal->note_caused(fmt::format("slide {:.9g} {}", v, game_object().path()));
    set_value(v);
    return true;
}

}  // namespace eng

ENG_TYPE_AS(eng::Slider, Slider,
            t.field("value", &eng::Slider::value)
                .field("min_value", &eng::Slider::min_value)
                .field("max_value", &eng::Slider::max_value)
                .field("interactable", &eng::Slider::interactable)
                .field("on_value_changed", &eng::Slider::on_value_changed)
                .rule([](const eng::Slider& s, eng::Validation& v) {
                    if (s.min_value > s.max_value) v.fail("min_value must not be above max_value");
                    else if (s.value < s.min_value || s.value > s.max_value)
                        v.fail("value must lie within min_value..max_value");
                }););
