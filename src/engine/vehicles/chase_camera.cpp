/*
 * Trails a target from behind and above, easing towards its place each late frame and then looking
 * at the car. A missing target is searched for by tag until one is found.
 */
#include <cmath>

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
    if (!target && !target_tag.empty()) target = world().find_with_tag(target_tag);
    if (!target) return;
    Transform& car = target->transform();
    vec3 behind = car.forward();
    // Dropping the height keeps the camera level behind a car that pitches on a slope.
    behind.y = 0;
    behind = glm::dot(behind, behind) > 1e-6f ? glm::normalize(behind) : math::forward;
    vec3 wanted = car.position() - behind * distance + math::up * height;
    // Real time, so the view settles on a paused car too.
    float dt = world().unscaled_delta_time();
    // Exponential easing makes two short frames cover as much as one long one; a rate of 0 snaps
    // into place.
    float blend = follow_rate > 0 ? 1.0f - std::exp(-follow_rate * dt) : 1.0f;
    transform().set_position(math::lerp(transform().position(), wanted, blend));
    transform().look_at(car.position() + math::up * 1.0f);
}

}  // namespace eng
