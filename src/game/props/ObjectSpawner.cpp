/*
 * Registers ObjectSpawner by name, with no fields, operations or rules.
 */
#include "game/props/ObjectSpawner.hpp"

#include "platform/registration.hpp"

ENG_TYPE(ObjectSpawner, )
