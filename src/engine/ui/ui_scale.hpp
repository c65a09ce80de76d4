#pragma once
// Scene widgets are laid out in layout pixels, 1280 x 720 of them on a window of that size.
// A window of another size scales every widget by one factor (the smaller of its two ratios to
// the reference screen), so nothing is stretched out of shape; the extra room of a wider or
// taller window goes to the layout itself, where anchors place each widget (a button anchored
// top-right stays in the top-right corner, a full-screen panel spans the whole window).
#include "platform/math.hpp"
#include "platform/ui.hpp"

namespace eng {

class UiScale {
public:
    static constexpr float reference_width = 1280;
    static constexpr float reference_height = 720;

    UiScale(int window_width, int window_height);

    // Layout pixels to window pixels, and back.
    RectTransform::Rect to_window(const RectTransform::Rect& layout) const;
    vec2 to_reference(vec2 window_point) const;
    float text_scale() const { return factor_; }
    float factor() const { return factor_; }
    // The window's size in layout pixels: the screen that widgets are laid out on.
    vec2 layout_size() const { return layout_; }
    static vec2 reference_size() { return {reference_width, reference_height}; }

private:
    float factor_;
    vec2 layout_;
};

inline bool rect_contains(const RectTransform::Rect& r, vec2 p) {
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

}  // namespace eng
