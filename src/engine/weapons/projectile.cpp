/*
 * Flies a projectile in fixed physics steps and ends it in an explosion that deals damage. Each
 * step applies gravity and casts a ray along the path to come; a hit, or the end of its lifetime,
 * leads to explode(). That spawns the effect, gathers the receivers, damages them and gives the
 * projectile back to its pool or destroys it. The exploded flag stops both methods from running a
 * second time.
 */
#include <algorithm>

#include "platform/physics.hpp"
#include "platform/registration.hpp"
#include "platform/weapons.hpp"

namespace eng {

ENG_TYPE_AS(Projectile, Projectile,
            t.field("velocity", &Projectile::velocity);
            t.field("gravity", &Projectile::gravity);
            t.field("damage", &Projectile::damage);
            t.field("explosion_radius", &Projectile::explosion_radius);
            t.field("life_seconds", &Projectile::life_seconds);
            t.field("explosion", &Projectile::explosion);
            t.field("explosion_life", &Projectile::explosion_life);
            t.state("attacker", &Projectile::attacker);
            t.state("age", &Projectile::age);
            t.state("exploded", &Projectile::exploded);)

void Projectile::physics_step() {
    if (exploded) return;
    const float dt = world().fixed_delta_time();
    age += dt;
    const vec3 from = transform().position();
    velocity.y -= gravity * dt;
    const vec3 path = velocity * dt;
    const float length = glm::length(path);
    // A path of no length has no direction to cast along or to face.
    if (length > 0) {
        RaycastHit hit;
        physics::RayQuery query;
        query.origin = from;
        query.direction = path;
        // The ray covers the whole step, so a fast projectile doesn't jump over thin objects: at
        // 200 units a second and 0.02 s, it moves 4 units at once.
        query.max_distance = length;
        // The shot may start inside its shooter, which must not stop it.
        query.ignore = attacker.get();
        if (physics::raycast(world(), query, hit)) {
            transform().set_position(hit.point);
            explode(hit.point, hit.object);
            return;
        }
        transform().set_position_and_rotation(from + path, math::look_rotation(velocity));
    }
    if (age >= life_seconds) explode(transform().position(), nullptr);
}

// Sets the flag before any damage goes out, so a call that comes back through a receiver returns
// at once. The object struck is null when the lifetime ran out.
void Projectile::explode(vec3 where, GameObject* struck) {
    if (exploded) return;
    exploded = true;
    if (explosion)
        if (ObjectRef fx = weapons::spawn(world(), explosion, where, math::identity())) world().destroy(*fx, explosion_life);

    // Gather first: a receiver that dies removes objects while the damage goes out.
    std::vector<std::pair<ObjectRef, DamageReceiver*>> struck_receivers;
    // A direct hit counts whatever the radius, even 0. The loop below skips this object, so it
    // isn't damaged twice.
    if (struck)
        if (auto* r = weapons::receiver_of(*struck)) struck_receivers.emplace_back(ObjectRef(struck), r);
    if (explosion_radius > 0) {
        // The world's grid of receivers names the few objects near the burst, in creation order.
        static thread_local std::vector<GameObject*> near;
        world().receivers_near(where, explosion_radius, near);
        for (GameObject* o : near) {
            if (!o->active_in_hierarchy() || o->destroyed() || o == struck) continue;
            if (o == attacker.get()) continue;
            auto* r = weapons::receiver_of(*o);
            // Measured to the object's position, not its surface. Within the radius the damage is
            // the same at any distance.
            if (r && math::distance(where, o->transform().position()) <= explosion_radius)
                struck_receivers.emplace_back(ObjectRef(o), r);
        }
    }
    const DamageRecord record{damage, attacker};
    // The reference is tested just before the raw receiver pointer is used, since an earlier
    // receiver's death may have removed this object.
    for (auto& [object, receiver] : struck_receivers)
        if (object) receiver->ApplyDamage(record);

    if (auto* pooled = game_object().get_component<PooledObject>())
        pooled->release();
    else
        world().destroy(game_object());
}

}  // namespace eng
