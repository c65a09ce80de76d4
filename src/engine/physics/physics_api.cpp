#include "engine/physics/bullet_physics.hpp"

namespace eng::physics {

namespace {
BulletPhysics* current() { return BulletPhysics::of(World::current()); }
}  // namespace

bool raycast(const World& world, const RayQuery& query, RaycastHit& hit) {
    auto* p = BulletPhysics::of(&world);
    return p && p->raycast(query.origin, query.direction, query.max_distance, hit,
                           RayOptions{query.layer_mask, query.ignore});
}

bool raycast(vec3 origin, vec3 direction, float max_distance, RaycastHit& hit, const RayOptions& options) {
    auto* p = current();
    return p && p->raycast(origin, direction, max_distance, hit, options);
}

bool raycast(vec3 origin, vec3 direction, float max_distance) {
    RaycastHit ignored;
    return raycast(origin, direction, max_distance, ignored);
}

void sync_transforms() {
    if (auto* p = current()) p->sync_transforms();
}

vec3 gravity() {
    auto* p = current();
    return p ? p->gravity() : vec3(0, -9.81f, 0);
}

void set_gravity(vec3 g) {
    if (auto* p = current()) p->set_gravity(g);
}

std::vector<Collider*> colliders() {
    auto* p = current();
    return p ? p->colliders() : std::vector<Collider*>{};
}

}  // namespace eng::physics
