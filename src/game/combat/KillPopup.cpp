/*
 * Shows a short message and tints the kill counter when a kill is announced. announce() calls
 * show() on each enabled pop-up, which resets the age and wakes the component; frame() advances
 * the age and frame_look() derives size, alpha and tint from it. When the time is up the label is
 * hidden, the counter gets its colour back and the component rests until the next kill.
 */
#include "game/combat/KillPopup.hpp"

#include <algorithm>

#include "platform/enabled_list.hpp"
#include "platform/registration.hpp"

ENG_TYPE(KillPopup,
         t.field("label", &KillPopup::label);
         t.field("counter", &KillPopup::counter);
         t.field("message", &KillPopup::message);
         t.field("show_seconds", &KillPopup::show_seconds);
         t.field("flash_color", &KillPopup::flash_color);
         t.state("kills_shown", &KillPopup::kills_shown);
         t.state("age", &KillPopup::age);
         t.rule([](const KillPopup& k, eng::Validation& v) {
             if (!k.label) v.fail("label is not set (the Text the pop-up shows)");
             if (!(k.show_seconds > 0)) v.fail("show_seconds must be greater than 0");
         });)

void KillPopup::on_enabled() { eng::EnabledList<KillPopup>::add(*this); }

void KillPopup::on_disabled() { eng::EnabledList<KillPopup>::remove(*this); }

void KillPopup::start() {
    if (auto* text = counter.get()) counter_color_ = text->color;
    if (kills_shown > 0) return;  // a kill came before the first frame: it is showing
    // The label's own size and colour are read while still untouched, since frame_look()
    // overwrites both and scales from these values.
    if (auto* text = label.get()) {
        base_font_size_ = text->font_size;
        label_color_ = text->color;
        text->game_object().set_active(false);
    }
    set_resting(true);
}

void KillPopup::announce(eng::World& world) {
    for (KillPopup* popup : eng::EnabledList<KillPopup>::of(world)) popup->show();
}

void KillPopup::show() {
    ++kills_shown;
    // Must run before age is reset below, as the old age tells whether the last pop-up is still
    // up. Three kills, each within show_seconds of the one before, end with " x3"; the test for a
    // count above 0 keeps the very first kill at 1, when age is 0 but nothing has been shown.
    kills_in_show_ = age < show_seconds && kills_in_show_ > 0 ? kills_in_show_ + 1 : 1;
    age = 0;
    if (auto* text = label.get()) {
        // A size of 0 means start() has not captured the label yet, so it is done here before
        // frame_look() enlarges the text.
        if (base_font_size_ == 0) {
            base_font_size_ = text->font_size;
            label_color_ = text->color;
        }
        text->text = kills_in_show_ > 1 ? message + " x" + std::to_string(kills_in_show_) : message;
        text->game_object().set_active(true);
    }
    set_resting(false);
    // Applied at once, so the label does not appear with the size and alpha the previous pop-up
    // ended on.
    frame_look();
}

void KillPopup::frame() {
    age += world().delta_time();
    frame_look();
    if (age >= show_seconds) {
        if (auto* text = label.get()) text->game_object().set_active(false);
        // The tint takes 0.6 seconds to fade, so a shorter show_seconds would otherwise leave the
        // counter part-way.
        if (auto* text = counter.get()) text->color = counter_color_;
        kills_in_show_ = 0;
        set_resting(true);
    }
}

void KillPopup::frame_look() {
    auto mix = [](const eng::Color& a, const eng::Color& b, float k) {
        return eng::Color{a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k, a.a + (b.a - a.a) * k};
    };
    const float t = std::clamp(age / show_seconds, 0.0f, 1.0f);
    if (auto* text = label.get()) {
        // Pops in large and settles within a fifth of a second; holds, then fades out.
        const float pop = std::max(0.0f, 1.0f - age / 0.18f);
        // A base size of 40 starts at 64, is 52 after 0.09 seconds and settles at 40 from 0.18 on.
        // Adding 0.5 rounds to the nearest whole size.
        text->font_size = static_cast<int>(static_cast<float>(base_font_size_) * (1.0f + 0.6f * pop) + 0.5f);
        eng::Color c = label_color_;
        // Full alpha for the first 65% of the time, 0.91 of 1.4 seconds, then a straight fall to 0
        // at the end.
        c.a *= t < 0.65f ? 1.0f : std::max(0.0f, 1.0f - (t - 0.65f) / 0.35f);
        text->color = c;
    }
    if (auto* text = counter.get()) text->color = mix(counter_color_, flash_color, std::max(0.0f, 1.0f - age / 0.6f));
}
