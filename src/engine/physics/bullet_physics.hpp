#pragma once
// The physics world on Bullet: static colliders and trigger volumes that follow their objects,
// rigid bodies compounded from the colliders beneath them, ray queries and trigger entries.
#include <btBulletDynamicsCommon.h>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/physics.hpp"
#include "platform/world.hpp"

namespace eng {

class DrawnPoses;

class BulletPhysics : public System, public PhysicsBackend {
public:
    explicit BulletPhysics(World& world);
    ~BulletPhysics() override;

    // The backend of that world, if it has one.
    static BulletPhysics* of(const World* world);

    // ---- System ----
    void physics_step(float dt) override;
    void dump(nlohmann::json& state) const override;

    // ---- PhysicsBackend ----
    void collider_enabled(Collider& collider) override;
    void collider_disabled(Collider& collider) override;
    void body_enabled(Rigidbody& body) override;
    void body_disabled(Rigidbody& body) override;
    void body_changed(Rigidbody& body) override;
    vec3 body_velocity(const Rigidbody& body) const override;
    void body_push(Rigidbody& body, vec3 impulse, vec3 velocity_change) override;

    bool raycast(const physics::RayQuery& query, RaycastHit& hit) const;
    void sync_transforms();
    vec3 gravity() const;
    void set_gravity(vec3 g);
    std::vector<Collider*> colliders() const;

    // The Bullet world itself, for benchmarks that compare against it and for actions (the
    // raycast vehicles) that ride on its bodies.
    btDiscreteDynamicsWorld& bullet_world() { return *dynamics_; }
    // The Bullet body of a live rigid body, else null.
    btRigidBody* bullet_body(const Rigidbody& body) const;
    // The collider behind a Bullet object that a ray struck (`child` is the compound's part index,
    // or -1), else null.
    static const Collider* struck_collider(const btCollisionObject& object, int child);
    // `gone` runs just before a rigid body's Bullet body is freed, so anything holding it (a
    // vehicle) lets go first. Returns a ticket for `unwatch_bodies`.
    int watch_bodies(std::function<void(const Rigidbody&)> gone);
    void unwatch_bodies(int ticket);

    struct Part;
    struct Body;

private:
    void place(Part& part);
    void unplace(Part& part);
    void rebuild_shape(Part& part);
    void rebuild_body(Body& body);
    // One part at the body's own origin: the body takes the part's shape without a compound.
    bool holds_lone_shape(const Body& body) const;
    void pair_with_nested_bodies(Body& body, bool ignore);
    // Each returns, through its result or `replaced`, the parts that moved to another body.
    bool update_lone(Part& part);
    void update_body(Body& body, std::vector<Part*>& replaced);
    void write_back(Body& body);
    Body* nearest_body(const Collider& collider) const;
    void forget_overlaps(const Part& part);
    // Wakes the sleeping bodies against this object: it is about to move, change or leave, and a
    // sleeping body only notices what moves into it.
    void wake_touching(const btCollisionObject& object);
    void dispatch_trigger_entries();
    std::vector<Part*> parts_under(const GameObject& root) const;

    World& world_;
    DrawnPoses& drawn_poses_;  // the bodies' last two physics poses, for drawing
    std::vector<Body*> starting_asleep_;  // enabled asleep since the last step
    std::unique_ptr<btDefaultCollisionConfiguration> configuration_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btBroadphaseInterface> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> dynamics_;

    std::unordered_map<const Collider*, std::unique_ptr<Part>> parts_;
    std::unordered_map<const Rigidbody*, std::unique_ptr<Body>> bodies_;
    std::vector<Part*> lone_solids_;  // static colliders, in registration order
    std::vector<Part*> triggers_;     // trigger volumes, in registration order
    std::vector<Body*> body_order_;   // bodies, in registration order
    std::uint64_t trigger_entries_ = 0;
    std::vector<Part*> overlap_scratch_, inside_scratch_;  // the trigger pass's working lists
    std::vector<std::pair<int, std::function<void(const Rigidbody&)>>> body_watchers_;
    int next_watch_ticket_ = 1;
};

}  // namespace eng
