/*
 * Adds a threaten button to the base set, ten units below the end of Atack_0.
 */
#include "game/showcase/Spear_Shield.hpp"

#include "platform/registration.hpp"

ENG_TYPE(Spear_Shield,
         t.base<BaseAnimController>();
         t.field("_threaten", &Spear_Shield::_threaten);)

void Spear_Shield::BaseButtons() {
    BaseAnimController::BaseButtons();
    trigger_button(10, 140, "Threaten", _threaten);
}
