/*
 * Registers the sky, fog and sun settings as fields, with range limits on two of them.
 */
#include "platform/registration.hpp"
#include "platform/visuals.hpp"

namespace eng {

ENG_TYPE_AS(Atmosphere, Atmosphere,
    t.field("zenith_color", &Atmosphere::zenith_color);
    t.field("horizon_color", &Atmosphere::horizon_color);
    t.field("fog_color", &Atmosphere::fog_color);
    t.field("fog_density", &Atmosphere::fog_density);
    t.field("sun_intensity", &Atmosphere::sun_intensity);
    t.field("priority", &Atmosphere::priority);
    t.rule([](const Atmosphere& a, Validation& v) {
        // Both ends pass: 0 and 1 are accepted, 1.2 is not.
        if (a.fog_density < 0 || a.fog_density > 1) v.fail("fog_density must lie between 0 and 1 (per metre)");
        if (a.sun_intensity < 0) v.fail("sun_intensity must be 0 or more");
    }););

}  // namespace eng
