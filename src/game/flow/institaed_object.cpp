/*
 * Replaces a disabled enemy at its own position and rotation, unless the kill count in gp_manager
 * is close to its target.
 */
#include "game/flow/institaed_object.hpp"

#include "game/flow/gp_manager.hpp"
#include "platform/registration.hpp"

ENG_TYPE(institaed_object,
         t.field("respwan_obj", &institaed_object::respwan_obj);
         t.field("playerobject", &institaed_object::playerobject);
         t.rule([](const institaed_object& o, eng::Validation& v) {
             if (!o.respwan_obj) v.fail("respwan_obj must name the replacement template");
         });)

void institaed_object::on_disabled() {
    // A replacement made while the scene unloads would only vanish with it.
    if (world().unloading_scene()) return;
    const gp_manager& kills = *gp_manager::instance;
    // With a target of 5, a count of 3 still brings a replacement (4 is below 5), but a count of 4
    // does not.
    if (kills.counter_enemies + 1 >= kills.no_kills) return;
    world().instantiate(*respwan_obj, transform().position(), transform().rotation());
}
