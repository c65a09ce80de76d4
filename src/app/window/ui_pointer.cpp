/*
 * Turns pointer down, move and up into presses on the widget that was hit first. held_ carries
 * that widget between the calls as weak references, which target_of resolves again each time, so a
 * widget destroyed meanwhile comes back as null.
 */
#include "app/window/ui_pointer.hpp"

namespace app::window {

UiTarget UiPointer::target_of(const Held& held) {
    UiTarget target;
    target.button = held.button.get();
    target.toggle = held.toggle.get();
    target.slider = held.slider.get();
    target.rect = held.rect;
    return target;
}

void UiPointer::down(const eng::World& world, vec2 point) {
    UiTarget target = widget_at(world, point);
    held_ = {target.button, target.toggle, target.slider, target.rect};
    if (target.button && target.button->clickable()) target.button->held = true;
    if (target.slider) press(target, point);
}

void UiPointer::move(vec2 point) {
    // A slider switched off mid-drag refuses the slide itself.
    if (UiTarget target = target_of(held_); target.slider) press(target, point);
}

void UiPointer::up(const eng::World& world, vec2 point) {
    UiTarget held = target_of(held_);
    if (held.button) held.button->held = false;
    // Emptied before the press below, so whatever the press sets off finds no widget held.
    held_ = {};
    if (held.empty() || held.slider) return;
    if (widget_at(world, point) == held) press(held, point);
}

}  // namespace app::window
