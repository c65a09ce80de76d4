#include "app/window/ui_scale.hpp"

namespace app::window {

UiScale::UiScale(int window_width, int window_height)
    // A minimised window reports 0 x 0; a tiny positive scale keeps every division defined.
    : sx_(static_cast<float>(glm::max(window_width, 1)) / reference_width),
      sy_(static_cast<float>(glm::max(window_height, 1)) / reference_height) {}

eng::RectTransform::Rect UiScale::to_window(const eng::RectTransform::Rect& r) const {
    return {r.x * sx_, r.y * sy_, r.width * sx_, r.height * sy_};
}

vec2 UiScale::to_reference(vec2 p) const { return {p.x / sx_, p.y / sy_}; }

}  // namespace app::window
