#pragma once
// Navigation: the walkable surfaces and obstacles of a scene, from which a navigation mesh is
// baked when the scene loads, and agents that walk their object over that mesh to a destination.
#include <string>
#include <vector>

#include "platform/object.hpp"

namespace eng {

class NavSystem;  // the backend (engine/nav)

// Ground that agents may walk on: a box, or a triangle mesh, given in the object's local space
// (its transform places it in the world). Only upward-facing parts end up walkable.
class NavSurface : public Component {
public:
    std::string shape = "box";  // "box" or "mesh"
    vec3 center{0};
    vec3 size{1};
    std::vector<vec3> vertices;  // mesh only
    std::vector<int> triangles;  // mesh only: three vertex indexes per triangle

    // The surface's triangles in world space, appended to `out` as three corners each.
    void world_triangles(std::vector<vec3>& out) const;
};

// A box that agents walk around: the mesh under and around it is cut away.
class NavObstacle : public Component {
public:
    vec3 center{0};
    vec3 size{1};

    // The four corners of the box's footprint in world space and its vertical extent.
    void world_footprint(vec3 (&corners)[4], float& min_y, float& max_y) const;
};

// Walks its object over the navigation mesh towards a destination, steering around other
// agents. The destination is set once; the agent does not follow a target that moves later.
class NavMeshAgent final : public Component {
public:
    float speed = 3.5f;         // world units per second
    float acceleration = 8;     // world units per second squared
    float radius = 0.5f;
    float height = 2;
    float stopping_distance = 0.1f;
    bool update_rotation = true;  // turn the object towards where it moves
    // false: the agent plans the path and steers round other agents, but its object is moved by
    // something else (a car's driver, through the car's physics); the agent follows the object.
    bool moves_object = true;

    // Returns false (and logs) when no navigation mesh is near enough to the destination.
    bool set_destination(vec3 destination);
    void reset_path();
    vec3 destination() const { return destination_; }
    bool has_destination() const { return has_destination_; }
    // A path towards the destination exists (possibly to the nearest reachable point).
    bool has_path() const;
    // Along the current path; 0 when there is no path.
    float remaining_distance() const;
    bool is_on_navmesh() const;
    vec3 velocity() const;
    // The next corner of the path, where the agent heads now (its own position without a path).
    vec3 steering_target() const;

    void on_enabled() override;
    void on_disabled() override;

private:
    friend class NavSystem;
    friend struct NavMeshAgentFields;
    vec3 destination_{0};
    bool has_destination_ = false;
    int crowd_index_ = -1;  // the agent's slot in the crowd while it is on a mesh
    NavSystem* system_ = nullptr;  // the backend that holds it while it is enabled
    NavSystem* system() const;
    mutable int entry_slot_ = -1;  // where the system last found its entry: tried first
};

namespace navigation {

// A straight path over the world's navigation mesh from near `from` to near `to`, as corner
// points (both ends included). False, with `corners` empty, when either end is off the mesh or
// the world has no mesh.
bool find_path(const World& world, vec3 from, vec3 to, std::vector<vec3>& corners);

}  // namespace navigation
}  // namespace eng
