/*
 * Free functions that find a world's Bullet backend and forward to it, each with a quiet answer
 * when the world has none: no hit, no effect, ordinary downward gravity or an empty list.
 */
#include "engine/physics/bullet_physics.hpp"

namespace eng::physics {

bool raycast(const World& world, const RayQuery& query, RaycastHit& hit) {
    auto* p = BulletPhysics::of(&world);
    return p && p->raycast(query, hit);
}

void sync_transforms(World& world) {
    if (auto* p = BulletPhysics::of(&world)) p->sync_transforms();
}

vec3 gravity(const World& world) {
    auto* p = BulletPhysics::of(&world);
    return p ? p->gravity() : vec3(0, -9.81f, 0);
}

void set_gravity(World& world, vec3 g) {
    if (auto* p = BulletPhysics::of(&world)) p->set_gravity(g);
}

std::vector<Collider*> colliders(const World& world) {
    auto* p = BulletPhysics::of(&world);
    return p ? p->colliders() : std::vector<Collider*>{};
}

}  // namespace eng::physics
