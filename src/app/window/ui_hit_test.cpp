/*
 * Finds the widget under a point by walking the draw order backwards, from the topmost object
 * down, and applies a press to it. The first object that catches the pointer decides the outcome,
 * even when that outcome is no target. The target carries the widget's rect along with its
 * pointer, so a later press can turn a point into a slider value without another search.
 */
#include "app/window/ui_hit_test.hpp"

#include <functional>

#include "app/window/ui_scale.hpp"
#include "platform/input.hpp"

namespace app::window {

namespace {

// An inactive or destroyed object hides its whole subtree, while one that merely lacks a rect is
// left out and its children are still visited.
void collect(eng::GameObject& object, std::vector<eng::GameObject*>& out) {
    if (!object.active_in_hierarchy() || object.destroyed()) return;
    if (object.get_component<eng::RectTransform>()) out.push_back(&object);
    const eng::Transform& t = object.transform();
    for (int i = 0; i < t.child_count(); ++i) collect(t.child(i).game_object(), out);
}

template <class T>
T* enabled_component(const eng::GameObject& object) {
    auto* c = object.get_component<T>();
    return c && c->enabled() ? c : nullptr;
}

UiTarget widget_of(const eng::GameObject& object) {
    UiTarget target;
    target.button = enabled_component<eng::Button>(object);
    target.toggle = enabled_component<eng::Toggle>(object);
    target.slider = enabled_component<eng::Slider>(object);
    return target;
}

// Checks in the same order as `press`, button, toggle, slider, so the component tested here is the
// one that gets pressed.
bool can_press(const UiTarget& t) {
    if (t.button) return t.button->clickable();
    if (t.toggle) return t.toggle->clickable();
    return t.slider && t.slider->clickable();
}

// The nearest widget among the object and its ancestors.
const eng::GameObject* owning_widget(const eng::GameObject& object) {
    for (const eng::Transform* t = &object.transform(); t; t = t->parent())
        if (!widget_of(t->game_object()).empty()) return &t->game_object();
    return nullptr;
}

// A widget catches the pointer even without an image of its own. A fully transparent or disabled
// image lets it through to whatever lies below.
bool catches_pointer(const eng::GameObject& object) {
    if (!widget_of(object).empty()) return true;
    auto* image = enabled_component<eng::Image>(object);
    return image && image->color.a > 0;
}

}  // namespace

std::vector<eng::GameObject*> ui_draw_order(const eng::World& world) {
    std::vector<eng::GameObject*> out;
    for (eng::GameObject* root : world.roots()) collect(*root, out);
    return out;
}

const eng::Component* UiTarget::widget() const {
    if (button) return button;
    if (toggle) return toggle;
    return slider;
}

// Falls back to the reference size when either dimension is zero or negative, which also keeps
// such sizes out of `UiScale`.
vec2 layout_size_of(const eng::World& world) {
    int w = eng::input::screen_width(world), h = eng::input::screen_height(world);
    if (w <= 0 || h <= 0) return UiScale::reference_size();
    return UiScale(w, h).layout_size();
}

UiTarget widget_at(const eng::World& world, vec2 point) { return widget_at(world, point, layout_size_of(world)); }

UiTarget widget_at(const eng::World& world, vec2 point, vec2 layout_size) {
    auto order = ui_draw_order(world);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        eng::GameObject& object = **it;
        if (!catches_pointer(object)) continue;
        auto* rt = object.get_component<eng::RectTransform>();
        if (!contains(rt->screen_rect(layout_size), point)) continue;
        const eng::GameObject* owner = owning_widget(object);
        if (!owner) return {};  // a plain image on top
        UiTarget target = widget_of(*owner);
        // The search stops here instead of going on down, so a press never lands on something
        // behind a disabled widget.
        if (!can_press(target)) return {};
        // The owner's rect, not that of the child that was hit: a point on a slider's handle must
        // still be measured across the whole slider.
        target.rect = owner->get_component<eng::RectTransform>()->screen_rect(layout_size);
        return target;
    }
    return {};
}

float slider_value_at(const eng::Slider& slider, const eng::RectTransform::Rect& rect, vec2 point) {
    float t = rect.width > 0 ? (point.x - rect.x) / rect.width : 0;
    t = glm::clamp(t, 0.0f, 1.0f);
    return slider.min_value + t * (slider.max_value - slider.min_value);
}

bool press(const UiTarget& target, vec2 point) {
    if (target.button) return target.button->click();
    if (target.toggle) return target.toggle->toggle();
    if (target.slider) return target.slider->slide(slider_value_at(*target.slider, target.rect, point));
    return false;
}

}  // namespace app::window
