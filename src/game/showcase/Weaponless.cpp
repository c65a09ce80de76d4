/*
 * Runs the base class's buttons first, then makes two more, each handing over a string field
 * registered by name.
 */
#include "game/showcase/Weaponless.hpp"

#include "platform/registration.hpp"

ENG_TYPE(Weaponless,
         t.base<BaseAnimController>();
         t.field("_lookInStumik", &Weaponless::_lookInStumik);
         t.field("_walk", &Weaponless::_walk);)

void Weaponless::BaseButtons() {
    BaseAnimController::BaseButtons();
    trigger_button(10, 140, "LookInStumik", _lookInStumik);
    trigger_button(10, 200, "Walk", _walk);
}
