#include "platform/ui.hpp"

namespace eng {

RectTransform::Rect RectTransform::screen_rect(vec2 screen_size) const {
    vec2 parent_origin{0, 0};
    vec2 parent_size = screen_size;
    if (Transform* parent = transform().parent())
        if (auto* pr = parent->game_object().get_component<RectTransform>()) {
            Rect r = pr->screen_rect(screen_size);
            parent_origin = {r.x, r.y};
            parent_size = {r.width, r.height};
        }
    vec2 pivot_point = parent_origin + anchor * parent_size + position;
    vec2 top_left = pivot_point - pivot * size;
    return {top_left.x, top_left.y, size.x, size.y};
}

}  // namespace eng

ENG_TYPE_AS(eng::RectTransform, RectTransform,
            t.field("anchor", &eng::RectTransform::anchor)
                .field("pivot", &eng::RectTransform::pivot)
                .field("position", &eng::RectTransform::position)
                .field("size", &eng::RectTransform::size););
