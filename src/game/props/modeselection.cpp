/*
 * Registers modeselection by name, with no fields, operations or rules.
 */
#include "game/props/modeselection.hpp"

#include "platform/registration.hpp"

ENG_TYPE(modeselection, )
