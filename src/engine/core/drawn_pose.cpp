/*
 * Blends the poses a body had before and after the last physics step and gives the pose to draw,
 * without writing to the transform. step_begins and step_ended must bracket a step, since one
 * settles before and the other after. Reads go through shift_of, which climbs to the nearest
 * recorded ancestor and returns one rigid motion, cached per frame in the entry. Followers skip
 * the step passes and use the drawn pose handed to set_drawn. Version numbers tell whether a
 * transform moved since its entry was written.
 */
#include "platform/drawn_pose.hpp"

#include <glm/gtc/matrix_transform.hpp>

namespace eng {

DrawnPoses& DrawnPoses::record(World& world) {
    if (auto* existing = world.service<DrawnPoses>()) return *existing;
    auto made = std::make_shared<DrawnPoses>();
    made->world_ = &world;
    world.set_service(made);
    return *made;
}

const DrawnPoses& DrawnPoses::of(const World& world) {
    // Stands in for a world with no record. Its world_ is not set here, so shift_of has to return
    // on empty entries before it reads the frame count.
    static const DrawnPoses none;
    const auto* kept = world.service<DrawnPoses>();
    return kept ? *kept : none;
}

Pose DrawnPoses::pose_now(const Transform& t) { return {t.position(), t.rotation()}; }

Pose DrawnPoses::between(const Pose& from, const Pose& to, float fraction) {
    return {glm::mix(from.position, to.position, fraction), glm::normalize(glm::slerp(from.rotation, to.rotation, fraction))};
}

DrawnPoses::Entry& DrawnPoses::entry_for(const Transform& t) {
    auto [it, added] = index_.try_emplace(&t, entries_.size());
    if (added) entries_.emplace_back();
    Entry& e = entries_[it->second];
    // A known transform is reset too, so one that was a follower becomes a plain body again when
    // tracked.
    e = {};
    e.transform = &t;
    return e;
}

const DrawnPoses::Entry* DrawnPoses::find(const Transform& t) const {
    auto it = index_.find(&t);
    return it == index_.end() ? nullptr : &entries_[it->second];
}

void DrawnPoses::track(const Transform& body) {
    Entry& e = entry_for(body);
    e.after = e.before = pose_now(body);
    e.version = body.version();
}

void DrawnPoses::forget(const Transform& t) {
    auto it = index_.find(&t);
    if (it == index_.end()) return;
    const std::size_t slot = it->second;
    index_.erase(it);
    // The last entry fills the gap, so entries stay dense but lose their order. Of five entries,
    // forgetting slot 1 moves slot 4 there, and the index must follow it.
    if (slot + 1 != entries_.size()) {
        entries_[slot] = entries_.back();
        index_[entries_[slot].transform] = slot;
    }
    entries_.pop_back();
}

void DrawnPoses::step_begins() {
    for (Entry& e : entries_) {
        if (e.follower) continue;
        // A changed version means code moved the body between steps, so blending starts where it
        // now stands and not across the jump. The version is not stored here, so step_ended still
        // sees the change and takes the new pose.
        e.before = e.transform->version() == e.version ? e.after : pose_now(*e.transform);
        // Marks the cached shift stale, so the next read computes it again even within the same
        // frame.
        e.shift_frame = ~0ull;
    }
}

void DrawnPoses::snap(const Transform& body) {
    auto it = index_.find(&body);
    if (it == index_.end()) return;
    Entry& e = entries_[it->second];
    if (e.follower) return;
    e.before = pose_now(body);
    e.shift_frame = ~0ull;
}

void DrawnPoses::step_ended() {
    for (Entry& e : entries_) {
        // Untouched since the last step (asleep, or parked): the pose it has is the one taken.
        if (e.follower || e.transform->version() == e.version) continue;
        e.after = pose_now(*e.transform);
        e.version = e.transform->version();
        e.shift_frame = ~0ull;
    }
}

void DrawnPoses::set_drawn(const Transform& follower, Pose drawn) {
    Entry& e = entry_for(follower);
    e.follower = true;
    // The drawn pose holds only while the follower keeps this version; a later move makes shift_of
    // return no shift.
    e.before = e.after = pose_now(follower);
    e.version = follower.version();
    e.drawn = drawn;
}

bool DrawnPoses::physics_poses(const Transform& body, Pose& before, Pose& after) const {
    const Entry* e = find(body);
    if (!e || e->follower) return false;
    before = e->before;
    after = e->after;
    return true;
}

DrawnPoses::Shift DrawnPoses::shift_of(const Transform& t) const {
    if (entries_.empty()) return {};
    for (const Transform* at = &t; at; at = at->parent()) {
        const Entry* e = find(*at);
        if (!e) continue;
        // Moved by code since the record (a respawn this frame): drawn where it now stands.
        if (at->version() != e->version) return {};
        if (e->shift_frame != world_->frame_count()) {
            e->shift = shift_for(*e);
            e->shift_frame = world_->frame_count();
        }
        return e->shift;
    }
    return {};
}

// A follower's before and after are equal as well, so the stillness test must exclude it or its
// drawn pose would be ignored.
DrawnPoses::Shift DrawnPoses::shift_for(const Entry& e) const {
    // Still over the last step (asleep, parked): drawn where it stands.
    if (!e.follower && e.before.position == e.after.position && e.before.rotation == e.after.rotation) return {};
    const Pose drawn = e.follower ? e.drawn : between(e.before, e.after, world_->physics_step_fraction());
    Shift s;
    // The motion that carries the after pose onto the drawn one, which children share. Without
    // rotation, before x=8, after x=10 and fraction 0.25 give drawn 8.5 and offset -1.5, so a
    // child at x=12 is drawn at 10.5.
    s.rotation = glm::normalize(drawn.rotation * glm::conjugate(e.after.rotation));
    s.offset = drawn.position - s.rotation * e.after.position;
    s.none = false;
    return s;
}

Pose DrawnPoses::pose(const Transform& t) const {
    const Shift s = shift_of(t);
    if (s.none) return pose_now(t);
    return {s.rotation * t.position() + s.offset, glm::normalize(s.rotation * t.rotation())};
}

glm::mat4 DrawnPoses::local_to_world(const Transform& t) const {
    const Shift s = shift_of(t);
    if (s.none) return t.local_to_world();
    // The shift multiplies from the left because it acts in world space, after the transform's own
    // scale, rotation and position.
    return glm::translate(glm::mat4(1), s.offset) * glm::mat4_cast(s.rotation) * t.local_to_world();
}

vec3 DrawnTrail::last_position(const Transform& follower) const {
    return follower.version() == version_ ? position_ : follower.position();
}

void DrawnTrail::leave(const Transform& follower, Pose drawn) {
    position_ = drawn.position;
    version_ = follower.version();
    DrawnPoses::record(follower.game_object().world()).set_drawn(follower, drawn);
}

void DrawnTrail::stop(const Transform& follower) {
    // The all-ones version means no trail is left, so a repeated stop neither creates a record nor
    // searches one.
    if (version_ == ~0ull) return;
    version_ = ~0ull;
    DrawnPoses::record(follower.game_object().world()).forget(follower);
}

}  // namespace eng
