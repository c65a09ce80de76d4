/*
 * Adds a threaten button to the base set, in the free space between Atack_0 and GetDamage.
 */
#include "game/showcase/Spear.hpp"

#include "platform/registration.hpp"

ENG_TYPE(Spear,
         t.base<BaseAnimController>();
         t.field("_threaten", &Spear::_threaten);)

void Spear::BaseButtons() {
    BaseAnimController::BaseButtons();
    trigger_button(10, 260, "Threaten", _threaten);
}
