/*
 * Places the camera on a sphere around its target each late frame, from two accumulated angles and
 * a zoom distance. Angles and distance are updated and bounded first, and rotation and position
 * are then derived from them. With canRotate off the whole block is skipped, so the camera also
 * stops zooming and following a moving target.
 */
#include "game/showcase/CameraController.hpp"

#include <cmath>

#include "platform/input.hpp"
#include "platform/math.hpp"
#include "platform/registration.hpp"
#include "platform/world.hpp"

ENG_TYPE(CameraController,
         t.field("target", &CameraController::target);
         t.field("speedX", &CameraController::speedX);
         t.field("speedY", &CameraController::speedY);
         t.field("zoomRate", &CameraController::zoomRate);
         t.field("maxViewDistance", &CameraController::maxViewDistance);
         t.field("minViewDistance", &CameraController::minViewDistance);
         t.field("offset", &CameraController::offset);
         t.field("x", &CameraController::x);
         t.field("y", &CameraController::y);
         t.state("distance", &CameraController::distance);
         t.field("disereDistance", &CameraController::disereDistance);
         t.state("corectDistance", &CameraController::corectDistance);
         t.field("canRotate", &CameraController::canRotate);
         t.rule([](const CameraController& c, eng::Validation& v) {
             if (!c.target) v.fail("target is not set");
             if (c.minViewDistance > c.maxViewDistance)
                 v.fail("minViewDistance " + std::to_string(c.minViewDistance) + " lies above maxViewDistance " +
                        std::to_string(c.maxViewDistance) + ": the camera would sit at the lower bound for good");
         });)

void CameraController::late_frame() {
    if (canRotate) {
        x += eng::input::axis(world(), "Mouse X") * static_cast<float>(speedX);
        y -= eng::input::axis(world(), "Mouse Y") * static_cast<float>(speedY);
        // One turn is taken off before the clamp, so 370 becomes 10 and stays, while 95 is cut to
        // 90 and -50 to -10.
        if (y < -360) y += 360;
        if (y > 360) y -= 360;
        y = std::clamp(y, min_pitch, max_pitch);
        const eng::quat rotation = eng::math::euler({y, x, 0});
        // The step grows with the distance: at distance 10, zoomRate 2, wheel 0.1 and a frame of
        // 0.02 s it is 0.04, giving 9.96.
        disereDistance -= eng::input::axis(world(), "Mouse ScrollWheel") * world().delta_time() *
                          static_cast<float>(zoomRate) * std::fabs(disereDistance);
        if (disereDistance < minViewDistance)
            disereDistance = minViewDistance;
        else if (disereDistance > maxViewDistance)
            disereDistance = maxViewDistance;
        corectDistance = disereDistance;
        eng::Transform& me = transform();
        me.set_rotation(rotation);
        // Steps back from the target along the view direction. With both angles 0, distance 10,
        // offset 2 and the target at the origin, the camera ends at (0, 2, -10).
        eng::vec3 position = target->transform().position() - rotation * eng::vec3(0, 0, 1) * corectDistance;
        position.y += offset;
        me.set_position(position);
    }
    // Read after the block, so a click takes effect from the next late frame.
    if (eng::input::mouse_button_down(world(), 1)) canRotate = !canRotate;
}
