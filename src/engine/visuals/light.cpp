/*
 * Registers the light's fields and limits its range and kind.
 */
#include "platform/registration.hpp"
#include "platform/visuals.hpp"

namespace eng {

ENG_TYPE_AS(Light, Light,
    t.field("intensity", &Light::intensity);
    t.field("color", &Light::color);
    t.field("range", &Light::range);
    t.field("kind", &Light::kind);
    t.rule([](const Light& l, Validation& v) {
        if (l.range <= 0) v.fail("range must be greater than 0");
        // The match is exact and case-sensitive: "spot" passes, "Spot" fails.
        if (l.kind != "point" && l.kind != "spot" && l.kind != "directional")
            v.fail("kind must be \"point\", \"spot\" or \"directional\", not \"" + l.kind + "\"");
    }););

}  // namespace eng
