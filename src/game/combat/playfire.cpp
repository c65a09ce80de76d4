/*
 * Registers weapon as a scene data field; nothing runs here.
 */
#include "game/combat/playfire.hpp"

#include "platform/registration.hpp"

ENG_TYPE(playfire, t.field("weapon", &playfire::weapon);)
