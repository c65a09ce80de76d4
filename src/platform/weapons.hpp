#pragma once
// Projectile weapons: damage records and the receivers they are delivered to, a pool manager that
// spawns templates (reusing handed-back instances), the pooled-object component, and a launcher
// that fires projectiles whose hits and explosions deliver damage records.
#include <string>
#include <vector>

#include "platform/object.hpp"
#include "platform/world.hpp"

namespace eng {

// One portion of damage: how much, and who dealt it.
struct DamageRecord {
    int amount = 0;
    ObjectRef attacker;
};

// Mixed into a behaviour that can take damage; projectiles and explosions look for it on the
// object they strike.
class DamageReceiver {
public:
    virtual ~DamageReceiver() = default;
    virtual void ApplyDamage(const DamageRecord& record) = 0;
};

class PoolManager;

// Marks an object as spawned through a pool: release() hands it back (switched off, ready for
// reuse) instead of destroying it. Without a live pool, release() destroys the object.
class PooledObject : public Component {
public:
    Ref<PoolManager> pool;
    TemplateRef source;  // the template this instance was made from
    int reuse_count = 0;

    void release();
};

// An effect that ends by itself: `seconds` of game time after its object was switched on (made,
// or handed out again by a pool) it is handed back to its pool, or destroyed when it has none.
class EffectLifetime : public Component {
public:
    float seconds = 2;
    float age = 0;

    void on_enabled() override;
    void frame() override;
};

// Keeps switched-off instances of spawned templates and hands them out again. At most
// `max_idle_per_template` idle instances are kept per template; further releases destroy.
class PoolManager : public Component {
public:
    int max_idle_per_template = 64;

    ObjectRef spawn(const TemplateRef& tmpl, vec3 position, quat rotation);
    void give_back(PooledObject& object);
    int idle_count() const;
    int spawned_count() const { return spawned_; }
    int reused_count() const { return reused_; }

private:
    struct Idle {
        const Template* tmpl;
        std::vector<ObjectRef> objects;
    };
    std::vector<Idle> idle_;
    int spawned_ = 0;
    int reused_ = 0;
};

// A projectile in flight: each physics step it moves along its velocity (bent by `gravity`) and
// sweeps a ray over the step's path. What it strikes first takes `damage` as a record from
// `attacker`; with an `explosion_radius`, every receiver within it takes the damage too (once
// each). After `life_seconds` without a hit it explodes where it is.
class Projectile : public Component {
public:
    vec3 velocity{0};
    float gravity = 0;
    int damage = 1;
    float explosion_radius = 0;
    float life_seconds = 5;
    TemplateRef explosion;  // effect spawned where it bursts
    float explosion_life = 2;
    ObjectRef attacker;     // also never struck by its own projectile
    float age = 0;
    bool exploded = false;

    void physics_step() override;
    void explode(vec3 where, GameObject* struck);
};

// Fires projectiles from `muzzle` (or its own object). With `target_tag` and a `fire_interval`
// it fires by itself at the nearest active object with that tag within `range`; otherwise it fires
// when asked. A mortar has `gravity` > 0 and lobs its shell to land on the aimed point after
// `flight_seconds`; a rocket flies straight at `muzzle_speed`.
class WeaponLauncher : public Component {
public:
    TemplateRef projectile;  // the shell's look; a bare object when empty
    TemplateRef explosion;
    ObjectRef muzzle;
    float muzzle_speed = 40;
    float gravity = 0;
    float flight_seconds = 1.5f;
    int damage = 10;
    float explosion_radius = 0;
    float range = 80;
    float fire_interval = 0;
    std::string target_tag;
    float cooldown = 0;  // seconds until it may fire by itself again
    int shots_fired = 0;

    // Fires along the muzzle's forward axis.
    void fire();
    // Fires so that the projectile reaches `point`.
    void fire_at(vec3 point);

    void physics_step() override;

private:
    void launch(vec3 origin, vec3 velocity);
};

namespace weapons {

// The first damage receiver among the object's components, or null.
DamageReceiver* receiver_of(const GameObject& object);
// Delivers the record to the object's receiver; false when it has none.
bool deliver(GameObject& target, const DamageRecord& record);
// The world's first pool manager, or null.
PoolManager* pool_manager(const World& world);
// Spawns the template at a position and rotation: through the world's pool manager when there is
// one, else as a plain instance.
ObjectRef spawn(World& world, const TemplateRef& tmpl, vec3 position, quat rotation);
// The first launcher of the world, or null.
WeaponLauncher* first_launcher(const World& world);

}  // namespace weapons
}  // namespace eng
