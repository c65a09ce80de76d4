/*
 * Registers levelmanager by name, with no fields, operations or rules.
 */
#include "game/props/levelmanager.hpp"

#include "platform/registration.hpp"

ENG_TYPE(levelmanager, )
