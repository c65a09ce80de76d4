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

#include "platform/math.hpp"

namespace eng {

// Active objects with a rect, in drawing order.
std::vector<GameObject*> ui_draw_order(const World& world);

struct UiTarget {
    Button* button = nullptr;
    Toggle* toggle = nullptr;
    Slider* slider = nullptr;
    RectTransform::Rect rect{0, 0, 0, 0};  // the widget's rect in layout pixels

    bool empty() const { return !button && !toggle && !slider; }
    const Component* widget() const;
    friend bool operator==(const UiTarget& a, const UiTarget& b) { return a.widget() == b.widget(); }
};

// The pressable widget under a point in layout pixels, or an empty target. The layout screen
// is the window's size as the world's input knows it (the reference screen without one).
UiTarget widget_at(const World& world, vec2 reference_point);
UiTarget widget_at(const World& world, vec2 reference_point, vec2 layout_size);

// The size in layout pixels of the screen the world's input reports.
vec2 layout_size_of(const World& world);

// The slider value at a point: its position across the slider's rect, clamped to the ends.
float slider_value_at(const Slider& slider, const RectTransform::Rect& rect, vec2 reference_point);

// How a press is noted in the world's input journal: as the player's own ("click Canvas/Play"),
// or as caused by an input event that the journal holds already (a finger lifted over it).
enum class PressNote { player, caused };

// A player's press at the point: a button clicks, a toggle flips, a slider jumps there.
// Returns whether anything happened.
bool press_widget(const UiTarget& target, vec2 reference_point, PressNote note = PressNote::player);

}  // namespace eng
