#pragma once
// Where drawing shows what physics moves. Physics steps every 0.02 s while frames come at the
// display's rate, so a frame usually falls between two steps: drawn at its last physics pose, a
// car at constant speed would stand still in one frame of six at 60 fps. Drawing instead shows
// each body between its last two physics poses, by the fraction of a step that the frame loop
// left in its accumulator (`World::physics_step_fraction`); whatever sits beneath a body
// (wheels, turrets, a hitbox) is drawn relative to the body's drawn pose, and whatever follows
// a body (a car camera) tells where it is drawn itself. Only drawing reads this: the game, the
// state dump and replays see the physics poses.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/world.hpp"

namespace eng {

struct Pose {
    vec3 position{0};
    quat rotation{1, 0, 0, 0};
};

class DrawnPoses {
public:
    // The world's record, made on first use, for the physics backend and for followers.
    static DrawnPoses& record(World& world);
    // The world's record for drawing; one that draws everything where it stands while the world
    // keeps none.
    static const DrawnPoses& of(const World& world);

    // ---- kept by the frame loop and the physics backend ----
    // Records the physics poses of a body's object from now on, both at where it stands.
    void track(const Transform& body);
    void forget(const Transform& body);
    // The frame loop calls this before each physics step's behaviours; the backend calls
    // step_ended once it has moved the bodies. A body that code moved since the step before (a
    // respawn, a reset, a scene's placement) starts the step from where it was put, so it never
    // slides across from its old place; one that code moves during the step (a kinematic door)
    // goes from where it stood before to where it stands after.
    void step_begins();
    void step_ended();
    // Code put this body somewhere new inside the step (a respawn in a physics step callback):
    // the step starts from there.
    void snap(const Transform& body);

    // ---- kept by what follows a body ----
    // Where `follower` is drawn this frame, worked out from the drawn poses of what it follows.
    // It holds until the transform moves again; forget() it when the follower stops.
    void set_drawn(const Transform& follower, Pose drawn);

    // ---- read by drawing ----
    // The pose and world matrix of any transform as drawn this frame. A body or follower moved
    // by code since its record (this frame's respawn) is drawn where it stands.
    Pose pose(const Transform& t) const;
    glm::mat4 local_to_world(const Transform& t) const;
    // The last two physics poses of a tracked body, oldest first; false when it is not tracked.
    bool physics_poses(const Transform& body, Pose& before, Pose& after) const;

    // Interpolation of two poses by `fraction` (0: `from`, 1: `to`): positions along the line,
    // rotations along the shorter arc.
    static Pose between(const Pose& from, const Pose& to, float fraction);

private:
    // A rigid move from where a transform stands to where it is drawn.
    struct Shift {
        quat rotation{1, 0, 0, 0};
        vec3 offset{0};
        bool none = true;
    };
    struct Entry {
        const Transform* transform = nullptr;
        Pose before, after;          // a body's last two physics poses; a follower's own pose
        std::uint64_t version = 0;   // the transform's version when `after` was taken
        bool follower = false;
        Pose drawn;                  // a follower's drawn pose
        // The shift worked out for the frame `shift_frame`, shared by the parts beneath.
        mutable Shift shift;
        mutable std::uint64_t shift_frame = ~0ull;
    };
    Entry& entry_for(const Transform& t);
    const Entry* find(const Transform& t) const;
    // The shift of the nearest recorded transform at or above `t`.
    Shift shift_of(const Transform& t) const;
    Shift shift_for(const Entry& e) const;
    static Pose pose_now(const Transform& t);

    const World* world_ = nullptr;
    // Walked every physics step, so kept side by side; found through the index.
    std::vector<Entry> entries_;
    std::unordered_map<const Transform*, std::size_t> index_;
};

// The drawn side of something that closes in on a moving target frame by frame (a chase
// camera). Its transform goes after the target's physics pose, as the game and the dump see it;
// beside that it goes its own way after the target's drawn pose, which is where it is drawn.
// When something else moves the transform, the drawn way starts again from there.
class DrawnTrail {
public:
    // Where the follower was drawn last frame, or where its transform now stands when something
    // else moved it since.
    vec3 last_position(const Transform& follower) const;
    // Draws the follower at `drawn` this frame; call it after placing the transform.
    void leave(const Transform& follower, Pose drawn);
    // The follower stopped following: it is drawn where its transform stands.
    void stop(const Transform& follower);

private:
    vec3 position_{0};
    std::uint64_t version_ = ~0ull;
};

}  // namespace eng
