#include "game/props/camrotate.hpp"

#include "platform/registration.hpp"

ENG_TYPE(camrotate, t.field("rotatetrue", &camrotate::rotatetrue);)

// A fixed angle per rendered frame, not per second, and on while time is frozen too.
void camrotate::frame() {
    if (rotatetrue) transform().rotate({0, degrees_per_frame, 0}, eng::Space::self);
}
