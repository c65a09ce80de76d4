/*
 * Places a camera behind, above or on the bonnet of a followed car, once per late frame, in one of
 * several views that a key steps through. Each frame it finds its target, then runs the same
 * placement twice: from the target's physics pose for the camera's own transform, and from its
 * drawn pose for the trail. Both placements share one blend and one shake offset, which is taken
 * off the old positions before the view moves on and added again afterwards.
 */
#include <algorithm>
#include <cmath>

#include "platform/drawn_pose.hpp"
#include "platform/input.hpp"
#include "platform/physics.hpp"
#include "platform/registration.hpp"
#include "platform/vehicles.hpp"
#include "platform/world.hpp"

namespace eng {

ENG_TYPE_AS(CarCamera, CarCamera,
            t.field("target", &CarCamera::target);
            t.field("target_tag", &CarCamera::target_tag);
            t.field("mode_switches", &CarCamera::mode_switches);
            t.field("distance", &CarCamera::distance);
            t.field("height", &CarCamera::height);
            t.field("far_distance", &CarCamera::far_distance);
            t.field("far_height", &CarCamera::far_height);
            t.field("top_height", &CarCamera::top_height);
            t.field("follow_rate", &CarCamera::follow_rate);
            t.field("wall_margin", &CarCamera::wall_margin);
            t.field("shake", &CarCamera::shake);
            t.field("shake_decay", &CarCamera::shake_decay);
            t.op("next_mode", &CarCamera::next_mode);
            t.rule([](const CarCamera& c, Validation& v) {
                if (c.distance <= 0 || c.far_distance <= 0 || c.top_height <= 0)
                    v.fail("distance, far_distance and top_height must be above 0");
                // A follow_rate of 0 is allowed and locks the view to its place with no easing.
                if (c.follow_rate < 0 || c.wall_margin < 0) v.fail("follow_rate and wall_margin must be 0 or more");
                // With a shake_decay of 0 a shake would never die away.
                if (c.shake < 0 || c.shake_decay <= 0) v.fail("shake must be 0 or more and shake_decay above 0");
            });)

int CarCamera::mode() const {
    // The remainder keeps the sign of mode_switches, so -1 gives -1 here and the line below turns
    // it into the last mode.
    const int m = mode_switches % mode_count;
    return m < 0 ? m + mode_count : m;
}

void CarCamera::next_mode() {
    // Starts again at 0 because adding 1 to INT32_MAX would overflow a signed integer.
    mode_switches = mode_switches == INT32_MAX ? 0 : mode_switches + 1;
    placed_ = false;  // a new view cuts, it does not glide across the level
}

void CarCamera::add_shake(float metres) {
    // Shakes add up but stop at 1: 0.8 plus 0.5 gives 1. Zero and negative amounts are ignored.
    if (metres > 0) shake = std::min(shake + metres, 1.0f);
}

void CarCamera::follow(Transform& followed) {
    target = ObjectRef(followed.game_object());
    // The next late frame then jumps straight to the new target instead of gliding over from the
    // old one.
    placed_ = false;
}

// The target as one placement of the view sees it: its physics pose or its drawn one.
struct CarCamera::Followed {
    vec3 position;
    vec3 forward;
    glm::mat4 to_world;
    // The 1 in the fourth component makes the matrix apply its translation as well as its
    // rotation.
    vec3 point(vec3 local) const { return vec3(to_world * glm::vec4(local, 1)); }
};

void CarCamera::late_frame() {
    if (input::key_down(world(), mode_key)) next_mode();
    // The tag is looked up only while there is no target, so one that was set or found earlier is
    // kept.
    if (!target && !target_tag.empty()) {
        if (GameObject* tagged = world().find_with_tag(target_tag)) target = ObjectRef(*tagged);
    }
    if (!target) {
        trail_.stop(transform());
        return;
    }
    const Transform& followed = target->transform();
    const DrawnPoses& drawn = DrawnPoses::of(world());
    const Pose drawn_target = drawn.pose(followed);
    // The shake of the last frame comes off before the view follows on, so it never drifts.
    const vec3 drawn_from = trail_.last_position(transform()) - shake_offset_;

    // Real time, so the view settles on a paused car too.
    const float dt = world().unscaled_delta_time();
    // The bonnet view takes its place in full each frame, since any lag would let the car slide
    // under it.
    const bool rigid = mode() == 2;
    // Easing by an exponential covers the same share of the gap in a given time at any frame rate:
    // a follow_rate of 5 and a dt of 0.02 give about 0.095.
    const float blend = (!placed_ || rigid || follow_rate <= 0) ? 1.0f : 1.0f - std::exp(-follow_rate * dt);
    placed_ = true;

    // Both placements have to run before shake_offset_ is overwritten below, as they start from
    // positions without the last frame's shake.
    const View seen = place({followed.position(), followed.forward(), followed.local_to_world()},
                            transform().position() - shake_offset_, blend);
    const View shown = place({drawn_target.position, drawn_target.rotation * math::forward, drawn.local_to_world(followed)},
                             drawn_from, blend);
    // Three unrelated wobbles of game-clock time, so a run shakes the same way every time.
    shake_offset_ = vec3{0};
    if (shake > 0) {
        const float t = static_cast<float>(world().game_time()) + static_cast<float>(world().frame_count()) * 0.37f;
        shake_offset_ = shake * vec3{std::sin(t * 47.0f), std::sin(t * 59.0f + 1.3f) * 0.7f, std::sin(t * 53.0f + 2.1f)};
        // Falls in a straight line with real time: a shake of 0.5 with a decay of 1 is over in
        // half a second.
        shake = std::max(0.0f, shake - shake_decay * dt);
    }
    transform().set_position(seen.at + shake_offset_);
    // The point looked at moves by only half the shake, so the view turns a little as well as
    // shifting.
    transform().look_at(seen.look + shake_offset_ * 0.5f);
    const vec3 shown_at = shown.at + shake_offset_;
    trail_.leave(transform(), {shown_at, math::look_rotation(shown.look + shake_offset_ * 0.5f - shown_at)});
}

CarCamera::View CarCamera::place(const Followed& followed, vec3 from, float blend) const {
    vec3 ahead = followed.forward;
    ahead.y = 0;
    // A car pointing straight up or down has no flat heading to normalize, so world forward stands
    // in for it.
    ahead = glm::dot(ahead, ahead) > 1e-6f ? glm::normalize(ahead) : math::forward;
    const vec3 focus = followed.position + math::up * 1.0f;

    vec3 wanted;
    vec3 look;
    bool rigid = false;
    switch (mode()) {
        case 1:
            wanted = followed.position - ahead * far_distance + math::up * far_height;
            look = focus;
            break;
        case 2:  // from the bonnet, looking down the road
            wanted = followed.point(vec3(0, 1.1f, 0.6f));
            look = wanted + followed.forward * 10.0f;
            rigid = true;
            break;
        case 3:
            wanted = followed.position + math::up * top_height - ahead * 3.0f;  // tilted a touch: straight down has no up
            look = followed.position;
            break;
        default:
            wanted = followed.position - ahead * distance + math::up * height;
            look = focus;
            break;
    }
    // The wall check below works on this eased point, not the wanted one, because a glide can pass
    // behind a wall on the way.
    vec3 at = math::lerp(from, wanted, blend);

    // Keep the view in front of anything solid between the car and the camera.
    if (!rigid) {
        const vec3 to_camera = at - focus;
        const float length = glm::length(to_camera);
        RaycastHit hit;
        physics::RayQuery query;
        query.origin = focus;
        query.direction = to_camera;
        query.max_distance = length;
        // Without this the ray, which starts 1 above the target's position, could strike the
        // target itself.
        query.ignore = target.get();
        // A hit at 4 with a wall_margin of 0.3 puts the camera 3.7 from the focus; a hit closer
        // than the margin puts it at the focus, never beyond it on the far side.
        if (length > 1e-3f && physics::raycast(world(), query, hit))
            at = focus + (to_camera / length) * std::max(hit.distance - wall_margin, 0.0f);
    }
    return {at, look};
}

void CarCamera::on_disabled() { trail_.stop(transform()); }

}  // namespace eng
