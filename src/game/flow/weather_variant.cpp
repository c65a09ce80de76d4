/*
 * Holds the desert switch that the mode behaviours use at start, and the scene-data check that
 * their rules run so that the switch can dereference its references untested.
 */
#include "game/flow/weather_variant.hpp"

void make_desert(eng::MeshRenderer& ground, const eng::MaterialRef& desert, const std::vector<eng::ObjectRef>& hidden) {
    ground.set_material(desert);
    for (const eng::ObjectRef& o : hidden) o->set_active(false);
}

void check_weather_fields(const eng::Ref<eng::MeshRenderer>& ground, const eng::MaterialRef& desert,
                          const std::vector<const eng::ObjectRef*>& effects, const std::vector<eng::ObjectRef>& hidden,
                          eng::Validation& v) {
    if (!ground) v.fail("ground_tx must name the ground's MeshRenderer");
    if (!desert) v.fail("desert_materail must name a material");
    // Effects arrive as pointers to the caller's own fields, so one check serves a mode with one
    // effect or two.
    for (const eng::ObjectRef* effect : effects)
        if (!*effect) v.fail("rain_ob and Snow_ob must name the effect objects");
    for (std::size_t i = 0; i < hidden.size(); ++i)
        if (!hidden[i]) v.fail("off_objs entry " + std::to_string(i) + " names no object");
}
