/*
 * Supplies the world, the actors and the lookups that combat tests share. The fixture clears
 * per-class state, seeds the random numbers and adds physics before a test begins; the test then
 * places targets and turrets, advances time with steps and finds spawned effects by name. Objects
 * belong to the world, so the pointers and references handed out here last no longer than their
 * objects do.
 */
#pragma once
// A world with Bullet physics for the combat tests: targets with a body and a box, turrets with
// a gun and a muzzle, and clips and particle templates made in code.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/physics/bullet_physics.hpp"
#include "game/combat/DamageManager.hpp"
#include "game/combat/ShootController.hpp"
#include "platform/audio.hpp"
#include "platform/class_state.hpp"
#include "platform/log.hpp"
#include "platform/physics.hpp"
#include "platform/random.hpp"
#include "platform/visuals.hpp"
#include "platform/world.hpp"

namespace combat_test {

// The samples are silent but not empty. Tests can tell clips apart by their names.
inline eng::ClipRef clip(const std::string& name) {
    auto c = std::make_shared<eng::AudioClip>();
    c->name = name;
    c->samples.assign(2205, 0);
    return c;
}

// A template made in code: one object with a particle system, named after the template.
class ParticleTemplate : public eng::Template {
public:
    explicit ParticleTemplate(std::string name) : name_(std::move(name)) {}
    const std::string& name() const override { return name_; }
    // The object built carries the template's name, so count_named and named can find what a shot
    // has spawned.
    eng::GameObject& build(eng::World& world) const override {
        auto& o = world.create_object(name_);
        o.add_component<eng::ParticleSystem>();
        return o;
    }

private:
    std::string name_;
};

// Plain pointers into the world, without ownership. The gun is null when the turret was made
// without one.
struct Turret {
    ShootController* shooter;
    eng::GameObject* object;
    eng::GameObject* gun;
    eng::GameObject* muzzle;
    eng::ParticleSystem* flash;
};

class CombatWorld : public ::testing::Test {
protected:
    // The order matters: class state is cleared before the world exists, and the fixed seed makes
    // random choices repeat from run to run.
    CombatWorld() {
        eng::ClassState::reset_all();
        eng::random::seed(3);
        world = std::make_unique<eng::World>();
        physics = &world->add_system(std::make_unique<eng::BulletPhysics>(*world));
    }
    ~CombatWorld() override {
        // Destroys the world by hand, so that components go before the class state is cleared.
        // Left to the member's own destructor, the world would go after it.
        world.reset();
        eng::ClassState::reset_all();
    }

    eng::GameObject& object(const std::string& name, eng::vec3 position, const std::string& tag = "Untagged",
                            eng::GameObject* parent = nullptr) {
        // Keeps the tag and position inside the batch, so both are set before the object's
        // creation is completed.
        eng::World::CreationBatch batch(*world);
        auto& o = world->create_object(name, parent ? &parent->transform() : nullptr);
        o.set_tag(tag);
        o.transform().set_position(position);
        return o;
    }

    // A solid target: a kinematic body with a 2-unit box, and hit points when hp > 0.
    eng::GameObject& target(const std::string& name, eng::vec3 position, const std::string& tag, int hp = 0) {
        auto& o = object(name, position, tag);
        eng::World::CreationBatch batch(*world);
        o.add_component<eng::Rigidbody>().is_kinematic = true;
        // A size of 2 reaches 1 unit to each side of the object's position, so a ray along x
        // towards a target at x = 10 meets its face at x = 9.
        o.add_component<eng::BoxCollider>().size = eng::vec3(2);
        if (hp > 0) o.add_component<DamageManager>().HP = hp;
        return o;
    }

    // Wires a ShootController completely before the outer batch ends; the batches opened inside
    // object() are nested in it. The muzzle and gun are children placed at the turret's own world
    // position. Without a gun, RotationObjects keeps its default.
    Turret turret(eng::vec3 position, bool automatic, bool with_gun = true, const std::string& tag = "Untagged") {
        eng::World::CreationBatch batch(*world);
        Turret t{};
        t.object = &object("Turret", position, tag);
        t.muzzle = &object("Muzzle", position, "Untagged", t.object);
        t.flash = &t.muzzle->add_component<eng::ParticleSystem>();
        // Keeps the flash from starting by itself, so that a playing flash comes from the turret.
        t.flash->play_on_awake = false;
        auto& s = t.object->add_component<ShootController>();
        s.AutoShootingMode = automatic;
        s.bulletSpwanPoint = *t.muzzle;
        s.muzzleFlash = {t.flash};
        s.machineGunSound = gun_clip;
        s.MatelHitSound = {metal_clip};
        s.WoodHitSound = {wood_clip};
        s.ConcreteHitSound = concrete_clip;
        s.MatelSpark = spark;
        s.ConcreteParticals = dust;
        if (with_gun) {
            t.gun = &object("Gun", position, "Untagged", t.object);
            s.RotationObjects = {*t.gun};
        }
        t.shooter = &s;
        return t;
    }

    void steps(int n = 1) {
        // Steps by exactly one physics interval, so n counts physics steps as well as frames.
        for (int i = 0; i < n; ++i) world->step(eng::World::physics_step_seconds);
    }

    int count_named(const std::string& name) const {
        int n = 0;
        // Objects marked as destroyed can still be in the world's list and must not be counted.
        for (const auto& o : world->objects()) n += !o->destroyed() && o->name() == name;
        return n;
    }
    std::vector<eng::GameObject*> named(const std::string& name) const {
        std::vector<eng::GameObject*> out;
        for (const auto& o : world->objects())
            if (!o->destroyed() && o->name() == name) out.push_back(o.get());
        return out;
    }

    std::unique_ptr<eng::World> world;
    eng::BulletPhysics* physics = nullptr;
    eng::ClipRef gun_clip = clip("gun"), metal_clip = clip("metal"), wood_clip = clip("wood"), concrete_clip = clip("concrete");
    eng::TemplateRef spark = std::make_shared<ParticleTemplate>("Spark");
    eng::TemplateRef dust = std::make_shared<ParticleTemplate>("Dust");
};

}  // namespace combat_test
