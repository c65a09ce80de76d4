#pragma once
// The player's pointer on the scene widgets: a button or toggle is pressed when the button is
// let go over the widget it went down on (sliding off cancels, as players expect); a slider
// follows the pointer from the moment it goes down until it is let go.
#include "app/window/ui_hit_test.hpp"
#include "platform/world.hpp"

namespace app::window {

class UiPointer {
public:
    // Points are on the reference screen.
    void down(const eng::World& world, vec2 point);
    void move(vec2 point);
    void up(const eng::World& world, vec2 point);
    // Forgets the widget held (for a scene change: its widgets are gone).
    void cancel() { held_ = {}; }
    bool dragging_slider() const { return static_cast<bool>(held_.slider); }

private:
    // Held by weak reference: a scene load between down and up destroys the widget.
    struct Held {
        eng::Ref<eng::Button> button;
        eng::Ref<eng::Toggle> toggle;
        eng::Ref<eng::Slider> slider;
        eng::RectTransform::Rect rect{0, 0, 0, 0};
    };
    static UiTarget target_of(const Held& held);
    Held held_;
};

}  // namespace app::window
