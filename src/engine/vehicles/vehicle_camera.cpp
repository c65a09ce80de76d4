/*
 * Circles the object around a target at a fixed distance and height, facing the target's position.
 * The angle is the one value carried from frame to frame; the position is rebuilt from it and the
 * target's current position each time.
 */
#include <cmath>

#include "platform/registration.hpp"
#include "platform/vehicles.hpp"
#include "platform/world.hpp"

namespace eng {

ENG_TYPE_AS(VehicleCameraController, VehicleCameraController,
            t.field("target", &VehicleCameraController::target);
            t.field("distance", &VehicleCameraController::distance);
            t.field("height", &VehicleCameraController::height);
            t.field("orbit_degrees_per_second", &VehicleCameraController::orbit_degrees_per_second);
            t.state("orbit_angle", &VehicleCameraController::orbit_angle);
            t.rule([](const VehicleCameraController& c, Validation& v) {
                if (c.distance <= 0) v.fail("distance must be above 0");
            });)

void VehicleCameraController::late_frame() {
    // Without a target the angle stands still too, so the orbit resumes where it left off.
    if (!target) return;
    // Real time, so the showcase keeps turning while the game is frozen behind a menu.
    orbit_angle = std::fmod(orbit_angle + orbit_degrees_per_second * world().unscaled_delta_time(), 360.0f);
    vec3 centre = target->transform().position();
    // At angle 0 this is (0, 0, -distance); height is added after the turn.
    vec3 offset = math::angle_axis(orbit_angle, math::up) * vec3(0, 0, -distance);
    transform().set_position(centre + offset + vec3(0, height, 0));
    transform().look_at(centre);
}

}  // namespace eng
