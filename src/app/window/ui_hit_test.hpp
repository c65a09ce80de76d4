#pragma once
// Which scene widget a pointer is over, and pressing it as a player would. Widgets are drawn
// in hierarchy order (roots in scene order, a parent before its children), so the last one
// drawn under the pointer is on top. An image drawn over a widget belongs to that widget when
// it is the widget's own object or one of its children (a caption, an icon, a lock overlay);
// any other image over it hides it from the pointer, as does a widget that cannot be pressed.
#include <vector>

#include "platform/object.hpp"
#include "platform/ui.hpp"
#include "platform/world.hpp"

#include "app/window/window_math.hpp"

namespace app::window {

// Active objects with a rect, in drawing order.
std::vector<eng::GameObject*> ui_draw_order(const eng::World& world);

struct UiTarget {
    eng::Button* button = nullptr;
    eng::Toggle* toggle = nullptr;
    eng::Slider* slider = nullptr;
    eng::RectTransform::Rect rect{0, 0, 0, 0};  // the widget's rect in layout pixels

    bool empty() const { return !button && !toggle && !slider; }
    const eng::Component* widget() const;
    friend bool operator==(const UiTarget& a, const UiTarget& b) { return a.widget() == b.widget(); }
};

// The pressable widget under a point in layout pixels, or an empty target. The layout screen
// is the window's size as the world's input knows it (the reference screen without one).
UiTarget widget_at(const eng::World& world, vec2 reference_point);
UiTarget widget_at(const eng::World& world, vec2 reference_point, vec2 layout_size);

// The size in layout pixels of the screen the world's input reports.
vec2 layout_size_of(const eng::World& world);

// The slider value at a point: its position across the slider's rect, clamped to the ends.
float slider_value_at(const eng::Slider& slider, const eng::RectTransform::Rect& rect, vec2 reference_point);

// A player's press at the point: a button clicks, a toggle flips, a slider jumps there.
// Returns whether anything happened.
bool press(const UiTarget& target, vec2 reference_point);

}  // namespace app::window
