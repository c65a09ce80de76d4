/*
 * Follows each pointer from down to up in a map keyed by its id, together with the widget it went
 * down on. down() creates the entry, move() drags a slider or drops a widget the pointer has left,
 * and up() removes the entry and presses a button or toggle still under it. Moves and ups for an
 * id that is not down are ignored and not noted.
 */
#include "engine/ui/ui_pointers.hpp"

#include <fmt/format.h>

#include <memory>

#include "engine/core/input_journal.hpp"

namespace eng {

UiPointers& UiPointers::of(World& world) {
    if (auto* pointers = world.service<UiPointers>()) return *pointers;
    auto made = std::make_shared<UiPointers>();
    UiPointers& ref = *made;
    world.set_service<UiPointers>(std::move(made));
    return ref;
}

UiTarget UiPointers::target_of(const Held& held) {
    UiTarget target;
    target.button = held.button.get();
    target.toggle = held.toggle.get();
    target.slider = held.slider.get();
    target.rect = held.rect;
    return target;
}

void UiPointers::note(const World& world, Id id, const char* what, const vec2* point) {
    if (id == mouse) return;
    auto* journal = world.service<InputJournal>();
    if (!journal) return;
    if (point)
        journal->note(fmt::format("finger-{} {} {:.9g} {:.9g}", what, id, point->x, point->y));
    else
        journal->note(fmt::format("finger-{} {}", what, id));
}

bool UiPointers::dragging_slider(Id id) const {
    auto it = pointers_.find(id);
    return it != pointers_.end() && static_cast<bool>(it->second.held.slider);
}

std::optional<vec2> UiPointers::point_of(Id id) const {
    auto it = pointers_.find(id);
    if (it == pointers_.end()) return std::nullopt;
    return it->second.point;
}

void UiPointers::let_go(Id id) {
    auto it = pointers_.find(id);
    if (it == pointers_.end()) return;
    Button* button = it->second.held.button.get();
    // Cleared before counting, so this pointer does not count itself. With two fingers on one
    // button, lifting the first leaves held true and lifting the second makes it false.
    it->second.held = {};
    if (!button) return;
    bool still_held = false;
    for (const auto& [other, pointer] : pointers_)
        if (pointer.held.button.get() == button) still_held = true;
    button->held = still_held;
}

void UiPointers::down(const World& world, Id id, vec2 point) {
    note(world, id, "down", &point);
    // A down for a pointer that is down already (a lost up): the old touch ends unpressed.
    let_go(id);
    const PressNote how = id == mouse ? PressNote::player : PressNote::caused;
    UiTarget target = widget_at(world, point);
    // Stored even when nothing was hit: the pointer counts as down but holds no widget, so sliding
    // onto a button later does not press it.
    pointers_[id] = {{target.button, target.toggle, target.slider, target.rect}, point};
    if (target.button && target.button->clickable()) target.button->held = true;
    if (target.slider) press_widget(target, point, how);
}

void UiPointers::move(const World& world, Id id, vec2 point) {
    auto it = pointers_.find(id);
    if (it == pointers_.end()) return;  // a mouse moving with no button down, or an unknown finger
    note(world, id, "move", &point);
    it->second.point = point;
    UiTarget held = target_of(it->second.held);
    if (held.empty()) return;
    // A slider switched off mid-drag refuses the slide itself.
    if (held.slider) {
        // Uses the rect stored at down, so the drag keeps its scale even if the slider moves
        // meanwhile.
        press_widget(held, point, id == mouse ? PressNote::player : PressNote::caused);
        return;
    }
    // Also lets go when the widget can no longer be pressed or something now covers it. Coming
    // back does not take hold again.
    if (!(widget_at(world, point) == held)) let_go(id);
}

void UiPointers::up(const World& world, Id id, vec2 point) {
    auto it = pointers_.find(id);
    if (it == pointers_.end()) return;
    note(world, id, "up", &point);
    // Copied out first, because let_go() clears the held widget and the entry is then erased.
    // Erasing before the press means that bindings find this pointer already up.
    UiTarget held = target_of(it->second.held);
    let_go(id);
    pointers_.erase(id);
    // A slider already took its value from the down or the last move, so the lifting point does
    // not change it.
    if (held.empty() || held.slider) return;
    if (widget_at(world, point) == held) press_widget(held, point, id == mouse ? PressNote::player : PressNote::caused);
}

// No pointer remains afterwards, so each held flag can be lowered without let_go()'s search for
// other holders.
void UiPointers::cancel() {
    for (auto& [id, pointer] : pointers_)
        if (Button* button = pointer.held.button.get()) button->held = false;
    pointers_.clear();
}

}  // namespace eng
