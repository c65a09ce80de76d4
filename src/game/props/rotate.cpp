/*
 * Turns the object 10 degrees each frame, so speed follows the frame rate.
 */
#include "game/props/rotate.hpp"

#include "platform/registration.hpp"

ENG_TYPE(rotate, )

void rotate::frame() { transform().rotate({degrees_per_frame, 0, 0}, eng::Space::self); }
