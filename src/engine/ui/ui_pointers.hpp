#pragma once
// The player's pointers on the scene widgets: the mouse and each finger on a touch screen, every
// one on its own, so a thumb can hold a driving button while another holds FIRE.
//
// A button or toggle is pressed when its pointer is lifted over the widget it went down on; a
// pointer that slides off lets go of it (no press, and a driving button stops counting), as
// players expect. A slider follows its pointer from down until up. A button is `held` while any
// pointer that went down on it stays on it.
//
// Finger events are noted in the world's input journal ("finger-down 3 412.5 630",
// "finger-move 3 420 628", "finger-up 3 420 628", points in layout pixels), and the presses they
// make are noted as caused by them, so a recording holds each tap once. The mouse's presses are
// noted as the player's clicks, as they always were.
#include <cstdint>
#include <map>
#include <optional>

#include "engine/ui/ui_hit_test.hpp"
#include "platform/world.hpp"

namespace eng {

class UiPointers {
public:
    using Id = std::int64_t;
    // The mouse's pointer; fingers take any other id.
    static constexpr Id mouse = -1;

    // The world's pointers, made on first use.
    static UiPointers& of(World& world);

    // Points are in layout pixels.
    void down(const World& world, Id id, vec2 point);
    void move(const World& world, Id id, vec2 point);
    void up(const World& world, Id id, vec2 point);
    // Lets go of everything without pressing.
    void cancel();

    bool is_down(Id id) const { return pointers_.count(id) != 0; }
    // Where a pointer that is down was last; nullopt for one that is up.
    std::optional<vec2> point_of(Id id) const;
    std::size_t down_count() const { return pointers_.size(); }
    bool dragging_slider(Id id = mouse) const;

private:
    // Held by weak reference: a scene load between down and up destroys the widget.
    struct Held {
        Ref<Button> button;
        Ref<Toggle> toggle;
        Ref<Slider> slider;
        RectTransform::Rect rect{0, 0, 0, 0};
    };
    struct Pointer {
        Held held;
        vec2 point{0, 0};
    };
    static UiTarget target_of(const Held& held);
    static void note(const World& world, Id id, const char* what, const vec2* point);
    // Forgets the pointer's widget, and lifts a button no other pointer holds.
    void let_go(Id id);

    std::map<Id, Pointer> pointers_;  // every pointer that is down, with the widget it holds (if any)
};

}  // namespace eng
