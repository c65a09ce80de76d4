#pragma once
// Colliders, rigid bodies, trigger volumes and ray queries. The physics backend behind them is
// chosen by the engine; nothing here names it.
#include <cstdint>
#include <vector>

#include "platform/object.hpp"

namespace eng {

class Rigidbody;
class Collider;

struct Triangle {
    vec3 a, b, c;
};

// What the collider and body components tell the backend when their state changes.
class PhysicsBackend {
public:
    virtual ~PhysicsBackend() = default;
    virtual void collider_enabled(Collider& collider) = 0;
    virtual void collider_disabled(Collider& collider) = 0;
    virtual void body_enabled(Rigidbody& body) = 0;
    virtual void body_disabled(Rigidbody& body) = 0;
    // The body's velocity, mass or flags changed in code.
    virtual void body_changed(Rigidbody& body) = 0;
    virtual vec3 body_velocity(const Rigidbody& body) const = 0;
    virtual void body_push(Rigidbody& body, vec3 impulse, vec3 velocity_change) = 0;
};

// A solid or trigger volume on a scene object. Colliders on the object of a rigid body or on
// its descendants are parts of that body; the others are static and follow their object.
class Collider : public Component {
public:
    vec3 center{0};          // in the object's own space
    bool is_trigger = false;
    bool walkable = false;   // the navigation baker uses walkable colliders as ground
    int layer = 0;           // 0..31; ray queries can skip layers

    // The nearest rigid body on this object or an ancestor, if any.
    Rigidbody* attached_rigidbody() const;
    // The object that a ray query reports for this collider.
    GameObject& struck_object() const;

    // The collider's surface in world space, as triangles with outward winding.
    virtual std::vector<Triangle> world_triangles() const = 0;

    void on_enabled() override;
    void on_disabled() override;

    // Set by the backend while the collider lives in its world.
    PhysicsBackend* backend() const { return backend_; }
    void set_backend(PhysicsBackend* backend) { backend_ = backend; }

protected:
    // Object-space point to world space, scale included.
    vec3 to_world(vec3 local_point) const;

private:
    PhysicsBackend* backend_ = nullptr;
};

class BoxCollider : public Collider {
public:
    vec3 size{1};
    std::vector<Triangle> world_triangles() const override;
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
    std::vector<Triangle> world_triangles() const override;
};

// A capsule along the object's y axis: `height` is the full length, caps included.
class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2;
    std::vector<Triangle> world_triangles() const override;
};

// A static triangle mesh (ground, walls, roads): `vertices` in object space, three indexes per
// triangle. It may not belong to a dynamic body.
class MeshCollider : public Collider {
public:
    std::vector<vec3> vertices;
    std::vector<int> triangles;
    std::vector<Triangle> world_triangles() const override;
};

enum class ForceMode { force, impulse, acceleration, velocity_change };

// A body moved by the physics world (dynamic) or by its object (kinematic).
class Rigidbody : public Component {
public:
    float mass = 1;
    bool is_kinematic = false;
    bool use_gravity = true;
    float drag = 0;  // linear damping per second, 0..1
    // For a body placed at rest (a stacked crate): it sleeps from when it is enabled, costing no
    // step until something touches, pushes or moves it or takes its support away. A body placed
    // in the air with it waits there until then.
    bool starts_asleep = false;

    vec3 velocity() const;
    void set_velocity(vec3 v);
    // Applies in the next physics step; force and acceleration act over one step.
    void add_force(vec3 force, ForceMode mode = ForceMode::force);
    void set_kinematic(bool on);
    void set_use_gravity(bool on);

    void on_enabled() override;
    void on_disabled() override;

    PhysicsBackend* backend() const { return backend_; }
    void set_backend(PhysicsBackend* backend) { backend_ = backend; }
    // The velocity that code set while no backend held the body.
    vec3 pending_velocity() const { return velocity_; }

private:
    PhysicsBackend* backend_ = nullptr;
    vec3 velocity_{0};
};

struct RaycastHit {
    GameObject* object = nullptr;   // the struck collider's rigid body's object, or its own
    Collider* collider = nullptr;
    vec3 point{0};
    vec3 normal{0};
    float distance = 0;
};

namespace physics {

inline constexpr std::uint32_t all_layers = 0xffffffffu;

// One ray query of a world, as a turret or a sensor asks it every physics step.
struct RayQuery {
    vec3 origin{0};
    vec3 direction{0, 0, 1};                 // need not be unit length
    float max_distance = 1e4f;
    std::uint32_t layer_mask = all_layers;   // bit n lets colliders of layer n be struck
    const GameObject* ignore = nullptr;      // colliders whose struck object is this or below it
};

// The nearest non-trigger collider along the query's ray in `world`. False, with `hit`
// untouched, when nothing is struck or that world runs no physics.
bool raycast(const World& world, const RayQuery& query, RaycastHit& hit);

// Brings the physics world of `world` up to date with objects that code moved since its last step.
void sync_transforms(World& world);

// The gravity of the world's physics; the standard -9.81 along y when it runs none.
vec3 gravity(const World& world);
void set_gravity(World& world, vec3 g);

// Every enabled collider of the world, for tools like the navigation baker.
std::vector<Collider*> colliders(const World& world);

}  // namespace physics
}  // namespace eng
