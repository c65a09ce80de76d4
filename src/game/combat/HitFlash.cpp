/*
 * Notices hits by comparing HP with the value last remembered, so several hits between two frames
 * show as one whose loss is their sum. A loss restarts the flash and, when heavy enough, shakes
 * the active camera. The same frame() then counts the flash down and blends each renderer from the
 * flash colour back to the colour it had before.
 */
#include "game/combat/HitFlash.hpp"

#include <algorithm>

#include "platform/registration.hpp"
#include "platform/vehicles.hpp"
#include "platform/world.hpp"

ENG_TYPE(HitFlash,
         t.field("damage", &HitFlash::damage);
         t.field("flash_color", &HitFlash::flash_color);
         t.field("flash_seconds", &HitFlash::flash_seconds);
         t.field("heavy_fraction", &HitFlash::heavy_fraction);
         t.field("shake_per_fraction", &HitFlash::shake_per_fraction);
         t.state("hits_seen", &HitFlash::hits_seen);
         t.state("flash_left", &HitFlash::flash_left);
         t.rule([](const HitFlash& h, eng::Validation& v) {
             if (!h.damage) v.fail("damage is not set (the car's DamageManager)");
             if (!(h.flash_seconds > 0)) v.fail("flash_seconds must be greater than 0");
         });)

void HitFlash::start() {
    if (auto* d = damage.get()) last_hp_ = d->HP;
}

void HitFlash::frame() {
    auto* d = damage.get();
    if (d && d->HP < last_hp_) {
        const int lost = last_hp_ - d->HP;
        last_hp_ = d->HP;
        ++hits_seen;
        begin_flash();
        // Without a maximum the fraction stays 0 instead of dividing by zero. Losing 5 of 100
        // gives 0.05, which passes the default 0.04 and shakes by 0.2; the 0.6 cap is reached at a
        // loss of 15.
        const float fraction = d->maxhp > 0 ? static_cast<float>(lost) / static_cast<float>(d->maxhp) : 0.0f;
        if (fraction >= heavy_fraction)
            if (eng::Camera* camera = eng::Camera::active(world()))
                if (auto* follow = camera->game_object().get_component<eng::CarCamera>())
                    follow->add_shake(std::min(fraction * shake_per_fraction, 0.6f));
    }
    // The frame that brings flash_left to 0 still paints, with strength 0, and that restores the
    // original colours; later frames stop here.
    if (flash_left <= 0) return;
    flash_left = std::max(0.0f, flash_left - world().delta_time());
    paint(flash_left / flash_seconds);
}

void HitFlash::on_disabled() {
    // Puts the original colours back at once, or a flash cut short would leave the parts tinted.
    if (flash_left > 0) paint(0);
    flash_left = 0;
}

void HitFlash::begin_flash() {
    // Colours are captured at the first flash only. Capturing again during a flash would record
    // the tint as the part's own colour.
    if (painted_.empty())
        for (eng::MeshRenderer* r : game_object().get_components_in_children<eng::MeshRenderer>())
            painted_.push_back({eng::Ref<eng::MeshRenderer>(r), r->color()});
    flash_left = flash_seconds;
    paint(1);
}

void HitFlash::paint(float k) {
    // Eased, so the flash snaps on and lingers a little as it fades.
    const float w = k * k * (3 - 2 * k);
    for (const Painted& p : painted_) {
        auto* r = p.renderer.get();
        if (!r) continue;
        const eng::Color& c = p.color;
        r->set_color(w <= 0 ? c
                            : eng::Color{c.r + (flash_color.r - c.r) * w, c.g + (flash_color.g - c.g) * w,
                                         c.b + (flash_color.b - c.b) * w, c.a});
    }
}
