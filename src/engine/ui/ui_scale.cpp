#include "engine/ui/ui_scale.hpp"

namespace eng {

UiScale::UiScale(int window_width, int window_height) {
    // A minimised window reports 0 x 0; a tiny positive size keeps every division defined.
    float w = static_cast<float>(glm::max(window_width, 1));
    float h = static_cast<float>(glm::max(window_height, 1));
    factor_ = glm::min(w / reference_width, h / reference_height);
    layout_ = {w / factor_, h / factor_};
}

RectTransform::Rect UiScale::to_window(const RectTransform::Rect& r) const {
    return {r.x * factor_, r.y * factor_, r.width * factor_, r.height * factor_};
}

vec2 UiScale::to_reference(vec2 p) const { return {p.x / factor_, p.y / factor_}; }

}  // namespace eng
