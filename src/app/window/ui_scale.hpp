#pragma once
// Scene widgets are laid out on a 1280 x 720 reference screen and stretched to the window,
// each axis on its own, so a layout fills any window edge to edge. Text grows with the smaller
// of the two stretches, so it never overflows a widget that grew less in the other direction.
#include "app/window/window_math.hpp"
#include "platform/ui.hpp"

namespace app::window {

class UiScale {
public:
    static constexpr float reference_width = 1280;
    static constexpr float reference_height = 720;

    UiScale(int window_width, int window_height);

    eng::RectTransform::Rect to_window(const eng::RectTransform::Rect& reference) const;
    vec2 to_reference(vec2 window_point) const;
    float text_scale() const { return glm::min(sx_, sy_); }
    static vec2 reference_size() { return {reference_width, reference_height}; }

private:
    float sx_, sy_;
};

inline bool contains(const eng::RectTransform::Rect& r, vec2 p) {
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

}  // namespace app::window
