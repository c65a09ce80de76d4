/*
 * Turns anchors, pivot, position and size into screen rectangles, and finds the modal that blocks
 * the widgets outside it. Rectangles resolve from the parent down, while the modal search walks
 * the active objects from the world's roots.
 */
#include "platform/ui.hpp"
#include "platform/world.hpp"

namespace eng {

RectTransform::Rect RectTransform::screen_rect(vec2 screen_size) const {
    Rect parent_rect{0, 0, screen_size.x, screen_size.y};
    // Only the direct parent counts: if it has no RectTransform, the whole screen is used, even
    // when a grandparent has one.
    if (Transform* parent = transform().parent())
        if (auto* pr = parent->game_object().get_component<RectTransform>()) parent_rect = pr->screen_rect(screen_size);
    return place(anchor, anchor_max, pivot, position, size, parent_rect);
}

RectTransform::Rect RectTransform::place(vec2 anchor_low, vec2 anchor_high, vec2 pivot, vec2 position, vec2 size,
                                         const Rect& parent) {
    const vec2 parent_origin{parent.x, parent.y};
    const vec2 parent_size{parent.width, parent.height};
    vec2 low = anchor_low;
    // A negative anchor_max component means no stretching on that axis, so the high anchor falls
    // back to the low one.
    vec2 high{anchor_high.x >= 0 ? anchor_high.x : low.x, anchor_high.y >= 0 ? anchor_high.y : low.y};
    vec2 span = (high - low) * parent_size + size;
    // The pivot sits at its place in the span's own rect, moved by `position`.
    vec2 span_origin = parent_origin + low * parent_size;
    // In a parent 800 wide at x 0, anchor 0.5, pivot 0.5, size 100 and position 10 put the pivot
    // at 410 and the left edge at 360. Stretched from 0 to 1 with size -20 and position 0, the
    // span is 780 and starts at 10.
    vec2 pivot_point = span_origin + pivot * (high - low) * parent_size + position;
    vec2 top_left = pivot_point - pivot * span;
    return {top_left.x, top_left.y, span.x, span.y};
}

namespace {
// Parents are visited before children and each hit replaces the last, so the final modal in
// hierarchy order wins. An inactive or destroyed object hides its whole subtree.
void find_modal(const GameObject& object, const RectTransform*& found) {
    if (!object.active_in_hierarchy() || object.destroyed()) return;
    if (auto* rt = object.get_component<RectTransform>(); rt && rt->modal) found = rt;
    const Transform& t = object.transform();
    for (int i = 0; i < t.child_count(); ++i) find_modal(t.child(i).game_object(), found);
}
}  // namespace

const RectTransform* topmost_modal(const World& world) {
    const RectTransform* found = nullptr;
    for (GameObject* root : world.roots()) find_modal(*root, found);
    return found;
}

bool behind_modal(const Component& widget) {
    const RectTransform* modal = topmost_modal(widget.world());
    if (!modal) return false;
    // Starts at the widget's own object, so a widget on the modal itself is not behind it.
    for (const Transform* t = &widget.transform(); t; t = t->parent())
        if (&t->game_object() == &modal->game_object()) return false;
    return true;
}

}  // namespace eng

ENG_TYPE_AS(eng::RectTransform, RectTransform,
            t.field("anchor", &eng::RectTransform::anchor)
                .field("anchor_max", &eng::RectTransform::anchor_max)
                .field("pivot", &eng::RectTransform::pivot)
                .field("position", &eng::RectTransform::position)
                .field("size", &eng::RectTransform::size)
                .field("modal", &eng::RectTransform::modal););
