/*
 * Adds four buttons to the base set, placed so that none overlaps another. The last starts at 430,
 * where GetDamage ends, and stops at 480, above Die at 500.
 */
#include "game/showcase/Sword_Shield.hpp"

#include "platform/registration.hpp"

ENG_TYPE(Sword_Shield,
         t.base<BaseAnimController>();
         t.field("_atack_1", &Sword_Shield::_atack_1);
         t.field("_atack_2", &Sword_Shield::_atack_2);
         t.field("_threaten", &Sword_Shield::_threaten);
         t.field("_gd_1", &Sword_Shield::_gd_1);)

void Sword_Shield::BaseButtons() {
    BaseAnimController::BaseButtons();
    trigger_button(10, 130, "Atack_1", _atack_1);
    trigger_button(10, 180, "Atack_2", _atack_2);
    trigger_button(10, 250, "Threaten", _threaten);
    trigger_button(10, 430, "GetDamage_1", _gd_1);
}
