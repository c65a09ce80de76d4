#pragma once
// UI widgets placed in scenes (text, image, button, toggle, slider, a pixel layout) and the
// bindings through which scene data connects their events to behaviours' operations.
#include <string>
#include <vector>

#include "platform/registration.hpp"

namespace eng {

// One handler of a widget event, fixed in the scene data. Either it calls an operation of a
// component ({"target": "#id:Type", "op": "Name", "arg": 3}) or it switches an object on or
// off ({"set_active": "#id", "value": true}).
struct UiBinding {
    Ref<Component> target;
    const OperationInfo* operation = nullptr;
    OpArg arg;
    ObjectRef set_active_target;
    bool set_active_value = false;

    bool switches_object() const { return operation == nullptr; }
    // Runs the handler; a failure in it is logged and the next handler still runs.
    void run() const;
};
using UiBindings = std::vector<UiBinding>;
void run_bindings(const UiBindings& bindings);

template <>
struct FieldCodec<UiBinding> {
    static std::string kind() { return "binding"; }
    static json dump(const UiBinding& b);
    static std::string load(UiBinding& b, const json& j, LoadContext& ctx);
};
extern template struct ErasedCodec<UiBinding>;

// Where a widget sits on screen: `anchor` is a point of the parent rectangle (or of the
// screen) as fractions 0..1 from the top-left, `position` the offset of the widget's pivot
// from it, `size` its width and height, in layout pixels. With `anchor_max` set (each axis
// at least 0) the widget spans the parent from `anchor` to `anchor_max` on that axis, `size`
// adding to the span (a negative size leaves a margin), so a full-screen panel is
// anchor [0, 0], anchor_max [1, 1], size [0, 0].
// A `modal` widget takes every press while it is on screen: a button, toggle or slider outside
// the topmost active modal cannot be pressed.
class RectTransform : public Component {
public:
    vec2 anchor{0.5f, 0.5f};
    vec2 anchor_max{-1, -1};
    vec2 pivot{0.5f, 0.5f};
    vec2 position{0, 0};
    vec2 size{100, 30};
    bool modal = false;

    struct Rect {
        float x, y, width, height;
    };
    // The rectangle from the top-left corner of a screen of that size, in layout pixels.
    Rect screen_rect(vec2 screen_size) const;
    // The same placement for a rectangle that has no object: anchors (anchor_high < 0 repeats
    // anchor_low), pivot, offset and size against a parent rectangle.
    static Rect place(vec2 anchor_low, vec2 anchor_high, vec2 pivot, vec2 position, vec2 size, const Rect& parent);
};

// The topmost modal widget on screen (the last active modal in hierarchy order), or none.
const RectTransform* topmost_modal(const World& world);
// Whether a modal on screen keeps this widget from being pressed.
bool behind_modal(const Component& widget);

class Text : public Component {
public:
    std::string text;
    int font_size = 14;
    Color color{0, 0, 0, 1};
};

class Image : public Component {
public:
    float fill_amount = 1;  // 0..1
    Color color{1, 1, 1, 1};
    // A simple symbol the window draws in the middle of the image, in `icon_color`: one of
    // image_icons() ("lock", "pause", "home", "left", "right", "up", "down"; "edge": a glow along
    // the rect's sides, fading inwards), or none.
    std::string icon;
    Color icon_color{1, 1, 1, 1};
    void set_fill_amount(float amount);  // clamps to 0..1
};
const std::vector<std::string>& image_icons();

class Button : public Component {
public:
    bool interactable = true;
    UiBindings on_click;
    // A pointer is down on it now: touch-style controls (the driving buttons) act while held.
    bool held = false;

    // Can a player press it now: active in the hierarchy, enabled and interactable.
    bool clickable() const;
    // A player's press: runs the handlers in order when clickable; returns whether it did.
    bool click();
    // The same press made by the game's own code (a key that stands for the button): the
    // player's input was the key, so a recording holds the key and not this press.
    bool invoke();
};

class Toggle : public Component {
public:
    bool is_on = false;
    bool interactable = true;
    UiBindings on_value_changed;

    bool clickable() const;
    // Sets the value; a change runs the handlers.
    void set_is_on(bool on);
    // A player's tap: flips the value when clickable; returns whether it did.
    bool toggle();
    // The same tap, caused by input that a recording holds already (a finger lifted over it).
    bool invoke();
};

class Slider : public Component {
public:
    float value = 0;
    float min_value = 0;
    float max_value = 1;
    bool interactable = true;
    UiBindings on_value_changed;

    bool clickable() const;
    // Sets the value, clamped to min..max; a change runs the handlers.
    void set_value(float v);
    // A player's drag to `v`, when clickable; returns whether it did.
    bool slide(float v);
    // The same drag, caused by input that a recording holds already (a finger moving on it).
    bool invoke(float v);
};

}  // namespace eng
