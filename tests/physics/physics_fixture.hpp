/*
 * Gives each physics test its own world with a running physics system, and short helpers to fill
 * it, step it and cast rays through it. Every builder holds a creation batch while it sets fields
 * and closes it on return, so values that are read on entry, such as a body's mass, need the
 * component disabled and enabled again if a test changes them later. Tests usually build objects,
 * call steps() and then ask struck() what a ray meets. Trigger logs write into a list owned by the
 * fixture.
 */
#pragma once
// A world with the Bullet backend and helpers that build collider objects with their fields set
// before they enter the physics world.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/physics/bullet_physics.hpp"
#include "platform/log.hpp"
#include "platform/physics.hpp"
#include "platform/world.hpp"

// Records every trigger entry it receives as "<this object>+<other collider's object>".
class EntryLog : public eng::Behaviour {
public:
    // Not owned. When null nothing is recorded, though `throws` still takes effect.
    std::vector<std::string>* entries = nullptr;
    bool throws = false;
    void trigger_enter(eng::Collider& other) override {
        // Recorded before the throw, so the list shows that the handler ran even when it fails.
        if (entries) entries->push_back(game_object().name() + "+" + other.game_object().name());
        if (throws) throw std::runtime_error("checkpoint exploded");
    }
};

class PhysicsWorld : public ::testing::Test {
protected:
    eng::World world;
    // Declared after `world` because members are initialised in order. The world owns the system;
    // this pointer only refers to it.
    eng::BulletPhysics* physics = &world.add_system(std::make_unique<eng::BulletPhysics>(world));
    std::vector<std::string> entries;

    eng::GameObject& object(const std::string& name, eng::vec3 position, eng::GameObject* parent = nullptr) {
        eng::World::CreationBatch batch(world);
        auto& o = world.create_object(name, parent ? &parent->transform() : nullptr);
        // Set after parenting and in world space: a child made at (10, 0, 0) stands there whatever
        // its parent's position or scale.
        o.transform().set_position(position);
        return o;
    }

    eng::BoxCollider& box(eng::GameObject& o, eng::vec3 size = eng::vec3(1), bool trigger = false) {
        eng::World::CreationBatch batch(world);
        auto& c = o.add_component<eng::BoxCollider>();
        c.size = size;
        c.is_trigger = trigger;
        return c;
    }

    eng::BoxCollider& box_at(const std::string& name, eng::vec3 position, eng::vec3 size = eng::vec3(1),
                             bool trigger = false, eng::GameObject* parent = nullptr) {
        return box(object(name, position, parent), size, trigger);
    }

    eng::SphereCollider& sphere_at(const std::string& name, eng::vec3 position, float radius) {
        auto& o = object(name, position);
        eng::World::CreationBatch batch(world);
        auto& c = o.add_component<eng::SphereCollider>();
        c.radius = radius;
        return c;
    }

    // Dynamic and under gravity unless told otherwise. It adds no collider; the test supplies one
    // on the same object or on a child.
    eng::Rigidbody& body(eng::GameObject& o, bool kinematic = false, bool gravity = true) {
        eng::World::CreationBatch batch(world);
        auto& b = o.add_component<eng::Rigidbody>();
        b.is_kinematic = kinematic;
        b.use_gravity = gravity;
        return b;
    }

    EntryLog& log_entries(eng::GameObject& o) {
        eng::World::CreationBatch batch(world);
        auto& l = o.add_component<EntryLog>();
        // All logs of a test share one list, so the order of entries across objects can be
        // compared.
        l.entries = &entries;
        return l;
    }

    void steps(int n = 1) {
        // Advances by the physics step length each time, so n counts physics steps and not frames
        // of some other length.
        for (int i = 0; i < n; ++i) world.step(eng::World::physics_step_seconds);
    }

    // One ray of this world; the layer mask and ignored object come from `options`.
    bool ray(eng::vec3 origin, eng::vec3 direction, float length, eng::RaycastHit& hit,
             eng::physics::RayQuery options = {}) {
        // `options` is a copy, so a test can reuse one query for several rays; its origin,
        // direction and length are always overwritten.
        options.origin = origin;
        options.direction = direction;
        options.max_distance = length;
        return eng::physics::raycast(world, options, hit);
    }
    // The name of the object struck by a ray, or "" for a miss.
    std::string struck(eng::vec3 origin, eng::vec3 direction, float length, const eng::physics::RayQuery& options = {}) {
        eng::RaycastHit hit;
        // `hit` holds an object only after a hit, so a miss must return before it is read.
        if (!ray(origin, direction, length, hit, options)) return "";
        return hit.object->name();
    }
};
