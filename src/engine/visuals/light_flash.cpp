/*
 * Lights the object's Light at its peak when enabled and fades it to zero over the set time, then
 * goes to rest until enabled again.
 */
#include "platform/registration.hpp"
#include "platform/visuals.hpp"

namespace eng {

ENG_TYPE_AS(LightFlash, LightFlash,
            t.field("peak", &LightFlash::peak);
            t.field("seconds", &LightFlash::seconds);
            t.state("age", &LightFlash::age);
            t.rule([](const LightFlash& f, Validation& v) {
                if (f.seconds <= 0) v.fail("seconds must be greater than 0");
                if (f.peak < 0) v.fail("peak must be 0 or more");
            });)

void LightFlash::on_enabled() {
    age = 0;
    set_resting(false);
    if (auto* light = game_object().get_component<Light>()) light->intensity = peak;
}

void LightFlash::frame() {
    age += world().delta_time();
    auto* light = game_object().get_component<Light>();
    // Testing the age first also avoids dividing by a zero duration. Halfway through, left is 0.5
    // and the light has a quarter of its peak.
    const float left = age >= seconds ? 0.0f : 1.0f - age / seconds;
    // Squared, so the flash is bright for a moment and then glows out.
    if (light) light->intensity = peak * left * left;
    if (left <= 0) set_resting(true);
}

}  // namespace eng
