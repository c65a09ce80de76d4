/*
 * Keeps used objects idle, in one list per template, so that a later spawn can take one back
 * instead of building a new one. weapons::spawn goes through the world's PoolManager when there is
 * one and instantiates directly otherwise. A pooled instance carries a PooledObject that names its
 * pool and template; its release leads to give_back, which switches the object off and stores it.
 * The helpers at the end also find an object's damage receiver and pass damage to it.
 */
#include <algorithm>

#include "platform/registration.hpp"
#include "platform/weapons.hpp"

namespace eng {

ENG_TYPE_AS(PoolManager, PoolManager,
            t.field("max_idle_per_template", &PoolManager::max_idle_per_template);
            t.rule([](const PoolManager& p, Validation& v) {
                if (p.max_idle_per_template < 0) v.fail("max_idle_per_template must be 0 or more");
            });)

ENG_TYPE_AS(PooledObject, PooledObject,
            t.state("pool", &PooledObject::pool);
            t.state("source", &PooledObject::source);
            t.state("reuse_count", &PooledObject::reuse_count);)

void PooledObject::release() {
    if (PoolManager* p = pool.get())
        p->give_back(*this);
    else
        world().destroy(game_object());
}

ObjectRef PoolManager::spawn(const TemplateRef& tmpl, vec3 position, quat rotation) {
    if (!tmpl) return {};
    auto it = std::find_if(idle_.begin(), idle_.end(), [&](const Idle& i) { return i.tmpl == tmpl.get(); });
    if (it != idle_.end()) {
        while (!it->objects.empty()) {
            // The object handed back last is taken first, and entries that no longer resolve are
            // dropped on the way.
            ObjectRef o = it->objects.back();
            it->objects.pop_back();
            if (!o) continue;  // destroyed while idle
            // The object is moved before it is switched on, so code that reacts to activation sees
            // the new place and not the old one.
            o->transform().set_position_and_rotation(position, rotation);
            if (auto* pooled = o->get_component<PooledObject>()) ++pooled->reuse_count;
            o->set_active(true);
            ++reused_;
            return o;
        }
    }
    ObjectRef o;
    {
        // The pooled-object component is on the instance before its components are created, so
        // they find it there.
        World::CreationBatch batch(world());
        o = world().instantiate(*tmpl, position, rotation);
        if (!o) return o;
        // A template may bring its own PooledObject; a second one is not added.
        auto* pooled = o->get_component<PooledObject>();
        if (!pooled) pooled = &o->add_component<PooledObject>();
        pooled->pool = this;
        pooled->source = tmpl;
    }
    ++spawned_;
    return o;
}

void PoolManager::give_back(PooledObject& object) {
    GameObject& o = object.game_object();
    if (o.destroyed()) return;
    const Template* tmpl = object.source.get();
    auto it = std::find_if(idle_.begin(), idle_.end(), [&](const Idle& i) { return i.tmpl == tmpl; });
    if (it == idle_.end()) it = idle_.insert(idle_.end(), Idle{tmpl, {}});
    // Drop entries destroyed while idle before counting the room left.
    std::erase_if(it->objects, [](const ObjectRef& r) { return !r; });
    // Storing the same object twice would let two later spawns hand out one object to two users.
    for (const ObjectRef& r : it->objects)
        if (r.get() == &o) return;  // handed back twice
    // The limit counts objects already idle: with a limit of 2 and two waiting, the third is
    // destroyed. A limit of 0 destroys each returned object, and so does a missing source
    // template, which no spawn could match.
    if (!tmpl || static_cast<int>(it->objects.size()) >= max_idle_per_template) {
        world().destroy(o);
        return;
    }
    o.set_active(false);
    it->objects.emplace_back(&o);
}

// Tests each reference because objects destroyed while idle stay listed until a spawn or give_back
// for their template clears them.
int PoolManager::idle_count() const {
    int n = 0;
    for (const Idle& i : idle_)
        for (const ObjectRef& r : i.objects) n += r ? 1 : 0;
    return n;
}

namespace weapons {

// Returns the first live component, in component order, that also implements DamageReceiver; an
// object with several receivers is damaged through that one only.
DamageReceiver* receiver_of(const GameObject& object) {
    for (const auto& c : object.components())
        if (!c->destroyed())
            if (auto* r = dynamic_cast<DamageReceiver*>(c.get())) return r;
    return nullptr;
}

// True means that a receiver was found and called, not that it lost any health: a receiver may
// ignore the hit.
bool deliver(GameObject& target, const DamageRecord& record) {
    DamageReceiver* r = receiver_of(target);
    if (!r) return false;
    r->ApplyDamage(record);
    return true;
}

PoolManager* pool_manager(const World& world) { return world.find_object_of_type<PoolManager>(); }

ObjectRef spawn(World& world, const TemplateRef& tmpl, vec3 position, quat rotation) {
    // The direct path below dereferences the template, so an empty one has to stop here.
    if (!tmpl) return {};
    if (PoolManager* pool = pool_manager(world)) return pool->spawn(tmpl, position, rotation);
    return world.instantiate(*tmpl, position, rotation);
}

WeaponLauncher* first_launcher(const World& world) { return world.find_object_of_type<WeaponLauncher>(); }

}  // namespace weapons
}  // namespace eng
