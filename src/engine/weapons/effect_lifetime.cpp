#include "platform/registration.hpp"
#include "platform/weapons.hpp"

namespace eng {

ENG_TYPE_AS(EffectLifetime, EffectLifetime,
            t.field("seconds", &EffectLifetime::seconds);
            t.state("age", &EffectLifetime::age);
            t.rule([](const EffectLifetime& e, Validation& v) {
                if (!(e.seconds > 0)) v.fail("seconds must be greater than 0");
            });)

void EffectLifetime::on_enabled() {
    age = 0;
    set_resting(false);
}

void EffectLifetime::frame() {
    age += world().delta_time();
    if (age < seconds) return;
    // Once: a pooled object is switched off by its release, a destroyed one is gone at the
    // frame's end.
    set_resting(true);
    if (auto* pooled = game_object().get_component<PooledObject>())
        pooled->release();
    else
        world().destroy(game_object());
}

}  // namespace eng
