#include "app/window/ui_pointer.hpp"

#include "engine/input/input_system.hpp"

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
    if (target.slider) press(target, point);
    if (target.button && !target.button->hold_key.empty())
        if (auto* input = world.system<eng::InputSystem>()) {
            release_hold();
            held_key_ = target.button->hold_key;
            held_key_input_ = input;
            input->key_down(held_key_);
        }
}

void UiPointer::release_hold() {
    if (held_key_input_ && !held_key_.empty()) held_key_input_->key_up(held_key_);
    held_key_.clear();
    held_key_input_ = nullptr;
}

void UiPointer::move(vec2 point) {
    // A slider switched off mid-drag refuses the slide itself.
    if (UiTarget target = target_of(held_); target.slider) press(target, point);
}

void UiPointer::up(const eng::World& world, vec2 point) {
    UiTarget held = target_of(held_);
    held_ = {};
    release_hold();
    if (held.empty() || held.slider) return;
    if (widget_at(world, point) == held) press(held, point);
}

}  // namespace app::window
