/*
 * Fires shells from a mounted weapon, either straight out of the muzzle or aimed at a point. A
 * launcher with a fire interval and a target tag works by itself: physics_step runs the cooldown
 * down, picks the nearest tagged object in range and passes its position to fire_at. Manual and
 * aimed fire both end in launch, which obtains a shell and copies the launcher's settings into its
 * Projectile. From then on the shell flies and bursts without the launcher.
 */
#include "platform/physics.hpp"
#include "platform/registration.hpp"
#include "platform/weapons.hpp"

namespace eng {

ENG_TYPE_AS(WeaponLauncher, WeaponLauncher,
            t.field("projectile", &WeaponLauncher::projectile);
            t.field("explosion", &WeaponLauncher::explosion);
            t.field("muzzle", &WeaponLauncher::muzzle);
            t.field("muzzle_speed", &WeaponLauncher::muzzle_speed);
            t.field("gravity", &WeaponLauncher::gravity);
            t.field("flight_seconds", &WeaponLauncher::flight_seconds);
            t.field("damage", &WeaponLauncher::damage);
            t.field("explosion_radius", &WeaponLauncher::explosion_radius);
            t.field("range", &WeaponLauncher::range);
            t.field("fire_interval", &WeaponLauncher::fire_interval);
            t.field("target_tag", &WeaponLauncher::target_tag);
            t.field("cooldown", &WeaponLauncher::cooldown);
            t.state("shots_fired", &WeaponLauncher::shots_fired);
            t.op("fire", &WeaponLauncher::fire);
            t.rule([](const WeaponLauncher& l, Validation& v) {
                // The speed is a divisor in launch, where a flat shell lives for range /
                // muzzle_speed seconds.
                if (l.muzzle_speed <= 0) v.fail("muzzle_speed must be above 0");
                if (l.gravity < 0) v.fail("gravity must be 0 or more");
                // fire_at divides by flight_seconds to find a lobbed shell's velocity, so a mortar
                // cannot do without it.
                if (l.gravity > 0 && l.flight_seconds <= 0) v.fail("a mortar (gravity above 0) needs flight_seconds above 0");
                if (l.explosion_radius < 0 || l.range < 0) v.fail("explosion_radius and range must be 0 or more");
            });)

namespace {
Transform& muzzle_of(const WeaponLauncher& l) {
    return l.muzzle ? l.muzzle->transform() : l.transform();
}
// Who fires: the vehicle the launcher sits on (the nearest object up its hierarchy with a body),
// or the launcher's own object.
GameObject& shooter_of(GameObject& o) {
    // The walk starts at the object itself, so a body there wins over one on a parent.
    for (Transform* t = &o.transform(); t; t = t->parent())
        if (t->game_object().get_component<Rigidbody>()) return t->game_object();
    return o;
}
}  // namespace

void WeaponLauncher::fire() {
    Transform& m = muzzle_of(*this);
    launch(m.position(), m.forward() * muzzle_speed);
}

void WeaponLauncher::fire_at(vec3 point) {
    const vec3 origin = muzzle_of(*this).position();
    const vec3 to = point - origin;
    if (gravity > 0) {
        // Lobbed: the shell lands on the point after flight_seconds under this gravity.
        const float t = flight_seconds;
        // Solves to = v * t - gravity * t * t / 2 for v; muzzle_speed plays no part. With gravity
        // 10, t 2 and a point 40 ahead at the same height, v is 20 ahead and 10 up, and the height
        // is back to 0 after 2 seconds (20 - 20).
        launch(origin, to / t + vec3(0, 0.5f * gravity * t, 0));
    } else {
        const float d = glm::length(to);
        // A target exactly at the muzzle gives no direction and would divide by zero, so the shot
        // goes straight ahead instead.
        launch(origin, d > 0 ? to / d * muzzle_speed : muzzle_of(*this).forward() * muzzle_speed);
    }
}

void WeaponLauncher::launch(vec3 origin, vec3 velocity) {
    ObjectRef shell = projectile ? weapons::spawn(world(), projectile, origin, math::look_rotation(velocity))
                                 : ObjectRef(&world().create_object("Projectile"));
    if (!shell) return;
    // The bare object made when no projectile template is set has not been placed yet, so the pose
    // is set here for both cases.
    shell->transform().set_position_and_rotation(origin, math::look_rotation(velocity));
    auto* p = shell->get_component<Projectile>();
    if (!p) p = &shell->add_component<Projectile>();
    p->velocity = velocity;
    p->gravity = gravity;
    p->damage = damage;
    p->explosion_radius = explosion_radius;
    p->explosion = explosion;
    p->attacker = shooter_of(game_object());
    // A shell from the pool still carries the age and the exploded flag of its last flight. Left
    // set, the flag would make Projectile::physics_step return at once and the shell would hang in
    // place.
    p->age = 0;
    p->exploded = false;
    // A shell outlives its flight a little: a mortar that misses bursts on the ground or late.
    p->life_seconds = gravity > 0 ? flight_seconds * 2 : range / muzzle_speed;
    ++shots_fired;
}

void WeaponLauncher::physics_step() {
    if (fire_interval <= 0 || target_tag.empty()) return;
    // With no target the cooldown keeps falling below 0, so the launcher fires on the first step
    // that finds one.
    cooldown -= world().fixed_delta_time();
    if (cooldown > 0) return;
    const vec3 from = muzzle_of(*this).position();
    TaggedList targets = world().tagged(target_tag);
    GameObject* best = nullptr;
    // Starting at range makes it the limit as well: a target exactly at range still counts, and of
    // two equally near ones the later wins.
    float best_d = range;
    for (std::size_t i = 0; i < targets->size(); ++i)
        if (GameObject* o = (*targets)[i]) {
            float d = math::distance(from, o->transform().position());
            if (d <= best_d) best = o, best_d = d;
        }
    if (!best) return;
    fire_at(best->transform().position());
    cooldown = fire_interval;
}

}  // namespace eng
