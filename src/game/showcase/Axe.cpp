/*
 * Adds a second attack button to the base set, filling the row directly below Atack_0, which ends
 * at 130.
 */
#include "game/showcase/Axe.hpp"

#include "platform/registration.hpp"

ENG_TYPE(Axe,
         t.base<BaseAnimController>();
         t.field("_atack_1", &Axe::_atack_1);)

void Axe::BaseButtons() {
    BaseAnimController::BaseButtons();
    trigger_button(10, 130, "Atack_1", _atack_1);
}
