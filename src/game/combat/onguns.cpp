/*
 * Switching this object off again leaves obj_new on.
 */
#include "game/combat/onguns.hpp"

#include "platform/registration.hpp"

ENG_TYPE(onguns, t.field("obj_new", &onguns::obj_new);)

void onguns::on_enabled() {
    if (obj_new) obj_new->set_active(true);
}
