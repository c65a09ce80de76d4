/*
 * Keeps a camera at a fixed distance behind and height above a car, easing towards that place each
 * late frame. The same wanted place is worked out twice, from the car's physics pose for the
 * transform and from its drawn pose for the trail, and each eases on from its own last position.
 */
#include <cmath>

#include "platform/drawn_pose.hpp"
#include "platform/registration.hpp"
#include "platform/vehicles.hpp"
#include "platform/world.hpp"

namespace eng {

ENG_TYPE_AS(ChaseCamera, ChaseCamera,
            t.field("target", &ChaseCamera::target);
            t.field("target_tag", &ChaseCamera::target_tag);
            t.field("distance", &ChaseCamera::distance);
            t.field("height", &ChaseCamera::height);
            t.field("follow_rate", &ChaseCamera::follow_rate);
            t.rule([](const ChaseCamera& c, Validation& v) {
                if (c.distance <= 0) v.fail("distance must be above 0");
                if (c.follow_rate < 0) v.fail("follow_rate must be 0 or more");
            });)

void ChaseCamera::late_frame() {
    // Searches by tag only while there is no target.
    if (!target && !target_tag.empty()) target = world().find_with_tag(target_tag);
    if (!target) {
        trail_.stop(transform());
        return;
    }
    // Real time, so the view settles on a paused car too.
    const float dt = world().unscaled_delta_time();
    // The share of the gap closed this frame; a follow_rate of 0 gives 1, which puts the camera in
    // place at once.
    const float blend = follow_rate > 0 ? 1.0f - std::exp(-follow_rate * dt) : 1.0f;
    auto wanted_behind = [this](vec3 car_position, vec3 car_forward) {
        vec3 behind = car_forward;
        behind.y = 0;
        // Only the flat heading counts, so a pitching car does not swing the camera up or down; a
        // car on end falls back to world forward.
        behind = glm::dot(behind, behind) > 1e-6f ? glm::normalize(behind) : math::forward;
        return car_position - behind * distance + math::up * height;
    };

    const Transform& car = target->transform();
    transform().set_position(math::lerp(transform().position(), wanted_behind(car.position(), car.forward()), blend));
    // The camera turns to the car in full each frame; only its position lags.
    transform().look_at(car.position() + math::up * 1.0f);

    const Pose drawn_car = DrawnPoses::of(world()).pose(car);
    const vec3 at = math::lerp(trail_.last_position(transform()),
                               wanted_behind(drawn_car.position, drawn_car.rotation * math::forward), blend);
    // The rotation is built from the eased point, so the drawn view stays aimed at the drawn car.
    trail_.leave(transform(), {at, math::look_rotation(drawn_car.position + math::up * 1.0f - at)});
}

void ChaseCamera::on_disabled() { trail_.stop(transform()); }

}  // namespace eng
