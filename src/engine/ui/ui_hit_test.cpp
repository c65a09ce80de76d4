/*
 * Finds the widget that a press at a point would reach and performs the press. ui_draw_order()
 * lists the visible tree in drawing order, widget_at() walks that list backwards to the first
 * object that catches the pointer, and press_widget() turns the result into a click, a flip or a
 * slide. The point and the layout size passed along must belong to the same layout screen.
 */
#include "engine/ui/ui_hit_test.hpp"

#include <functional>

#include "engine/ui/ui_scale.hpp"
#include "platform/input.hpp"

namespace eng {

namespace {

void collect(GameObject& object, std::vector<GameObject*>& out) {
    // An inactive or destroyed object drops its whole subtree, whereas one without a rect is only
    // left out itself and its children are still visited.
    if (!object.active_in_hierarchy() || object.destroyed()) return;
    if (object.get_component<RectTransform>()) out.push_back(&object);
    const Transform& t = object.transform();
    for (int i = 0; i < t.child_count(); ++i) collect(t.child(i).game_object(), out);
}

template <class T>
T* enabled_component(const GameObject& object) {
    auto* c = object.get_component<T>();
    return c && c->enabled() ? c : nullptr;
}

UiTarget widget_of(const GameObject& object) {
    UiTarget target;
    target.button = enabled_component<Button>(object);
    target.toggle = enabled_component<Toggle>(object);
    target.slider = enabled_component<Slider>(object);
    return target;
}

// Button comes before toggle and toggle before slider, the same order as in widget() and
// press_widget(). Keep the three in step, or an object with several widgets would be tested as one
// and pressed as another.
bool can_press(const UiTarget& t) {
    if (t.button) return t.button->clickable();
    if (t.toggle) return t.toggle->clickable();
    return t.slider && t.slider->clickable();
}

// The nearest widget among the object and its ancestors.
const GameObject* owning_widget(const GameObject& object) {
    for (const Transform* t = &object.transform(); t; t = t->parent())
        if (!widget_of(t->game_object()).empty()) return &t->game_object();
    return nullptr;
}

bool catches_pointer(const GameObject& object) {
    if (!widget_of(object).empty()) return true;
    auto* image = enabled_component<Image>(object);
    // A fully transparent image lets the pointer through, unless its object also carries an
    // enabled widget.
    return image && image->color.a > 0;
}

}  // namespace

std::vector<GameObject*> ui_draw_order(const World& world) {
    std::vector<GameObject*> out;
    for (GameObject* root : world.roots()) collect(*root, out);
    return out;
}

const Component* UiTarget::widget() const {
    if (button) return button;
    if (toggle) return toggle;
    return slider;
}

vec2 layout_size_of(const World& world) {
    int w = input::screen_width(world), h = input::screen_height(world);
    // A window without a size falls back to the reference screen.
    if (w <= 0 || h <= 0) return UiScale::reference_size();
    return UiScale(w, h).layout_size();
}

UiTarget widget_at(const World& world, vec2 point) { return widget_at(world, point, layout_size_of(world)); }

UiTarget widget_at(const World& world, vec2 point, vec2 layout_size) {
    auto order = ui_draw_order(world);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        GameObject& object = **it;
        if (!catches_pointer(object)) continue;
        auto* rt = object.get_component<RectTransform>();
        if (!rect_contains(rt->screen_rect(layout_size), point)) continue;
        const GameObject* owner = owning_widget(object);
        if (!owner) return {};  // a plain image on top
        UiTarget target = widget_of(*owner);
        // The search ends here instead of trying what lies beneath, so a disabled button covers an
        // enabled one under it.
        if (!can_press(target)) return {};
        // The owner's rect, not that of the child that was hit, so a slider's value is measured
        // across the whole slider.
        target.rect = owner->get_component<RectTransform>()->screen_rect(layout_size);
        return target;
    }
    return {};
}

float slider_value_at(const Slider& slider, const RectTransform::Rect& rect, vec2 point) {
    // With a rect at x = 100 and 200 wide, a point at x = 150 gives t = 0.25, which is 2.5 on a
    // 0..10 slider. A rect without width gives min_value.
    float t = rect.width > 0 ? (point.x - rect.x) / rect.width : 0;
    t = glm::clamp(t, 0.0f, 1.0f);
    return slider.min_value + t * (slider.max_value - slider.min_value);
}

bool press_widget(const UiTarget& target, vec2 point, PressNote note) {
    const bool own = note == PressNote::player;
    if (target.button) return own ? target.button->click() : target.button->invoke();
    if (target.toggle) return own ? target.toggle->toggle() : target.toggle->invoke();
    if (target.slider) {
        const float value = slider_value_at(*target.slider, target.rect, point);
        return own ? target.slider->slide(value) : target.slider->invoke(value);
    }
    return false;
}

}  // namespace eng
