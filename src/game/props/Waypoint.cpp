/*
 * Switches off the object's MeshRenderer at start; an object without one is left alone.
 */
#include "game/props/Waypoint.hpp"

#include "platform/registration.hpp"
#include "platform/visuals.hpp"

ENG_TYPE(Waypoint, )

void Waypoint::start() {
    if (auto* renderer = game_object().get_component<eng::MeshRenderer>()) renderer->set_enabled(false);
}
