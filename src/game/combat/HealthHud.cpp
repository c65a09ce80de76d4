/*
 * Turns the health bar's fill into colour each frame. The fill picks one of three flat colours,
 * and once it drops below low_fraction it also sets the alpha of a pulsing image at the screen's
 * edge. start() settles which image is read; frame() then hands the same fill to color_at() and
 * edge_strength(), which compute without changing any state.
 */
#include "game/combat/HealthHud.hpp"

#include <algorithm>
#include <cmath>

#include "platform/registration.hpp"
#include "platform/world.hpp"

ENG_TYPE(HealthHud,
         t.field("bar", &HealthHud::bar);
         t.field("edge", &HealthHud::edge);
         t.field("low_fraction", &HealthHud::low_fraction);
         t.field("half_fraction", &HealthHud::half_fraction);
         t.field("full_color", &HealthHud::full_color);
         t.field("half_color", &HealthHud::half_color);
         t.field("low_color", &HealthHud::low_color);
         t.field("edge_color", &HealthHud::edge_color);
         t.rule([](const HealthHud& h, eng::Validation& v) {
             if (!h.bar && !h.game_object().get_component<eng::Image>())
                 v.fail("needs a bar, or an Image on its own object");
             // The strict order keeps all three colours reachable, and low_fraction must be above
             // 0 because edge_strength() divides by it.
             if (!(h.low_fraction > 0 && h.low_fraction < h.half_fraction && h.half_fraction < 1))
                 v.fail("needs 0 < low_fraction < half_fraction < 1");
         });)

void HealthHud::start() {
    if (!bar) bar = game_object().get_component<eng::Image>();
}

eng::Color HealthHud::color_at(float fraction) const {
    if (fraction >= half_fraction) return full_color;
    if (fraction >= low_fraction) return half_color;
    return low_color;
}

float HealthHud::edge_strength(float fraction, float time) const {
    if (fraction >= low_fraction) return 0;
    // Half strength at the threshold, full when nothing is left, and a pulse about a beat a second.
    const float depth = 0.5f + 0.5f * std::clamp(1.0f - fraction / low_fraction, 0.0f, 1.0f);
    // The pulse swings between 0.6 and 1.0, so the edge dims without going out. With low_fraction
    // 0.3, a fill of 0.15 gives a depth of 0.75 and a strength between 0.45 and 0.75.
    const float pulse = 0.8f + 0.2f * std::sin(time * 6.2831853f * 1.1f);
    return depth * pulse;
}

void HealthHud::frame() {
    auto* image = bar.get();
    if (!image) return;
    const float fraction = image->fill_amount;
    image->color = color_at(fraction);
    if (auto* glow = edge.get()) {
        // Scales a copy, because multiplying edge_color itself would fade it further every frame.
        eng::Color c = edge_color;
        c.a *= edge_strength(fraction, world().time());
        glow->icon_color = c;
    }
}
