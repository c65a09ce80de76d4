/*
 * Keeps a rigid body's velocity and settings usable with or without a physics backend. While
 * `backend_` is set, velocity is read from it and pushes go to it; otherwise `velocity_` holds the
 * value. The kinematic and gravity setters, and disabling, copy the live velocity back before they
 * notify the backend.
 */
#include <fmt/format.h>

#include "platform/physics.hpp"
#include "platform/registration.hpp"
#include "platform/world.hpp"

namespace eng {

vec3 Rigidbody::velocity() const { return backend_ ? backend_->body_velocity(*this) : velocity_; }

void Rigidbody::set_velocity(vec3 v) {
    velocity_ = v;
    if (backend_) backend_->body_changed(*this);
}

void Rigidbody::add_force(vec3 force, ForceMode mode) {
    const float step = World::physics_step_seconds;
    vec3 impulse{0}, velocity_change{0};
    switch (mode) {
        // Force acts over one physics step: were the step 0.02 s, a force of 10 would give an
        // impulse of 0.2, or 0.1 of speed at mass 2.
        case ForceMode::force: impulse = force * step; break;
        case ForceMode::impulse: impulse = force; break;
        case ForceMode::acceleration: velocity_change = force * step; break;
        case ForceMode::velocity_change: velocity_change = force; break;
    }
    if (backend_) {
        backend_->body_push(*this, impulse, velocity_change);
    } else if (!is_kinematic && mass > 0) {
        // The guard above keeps kinematic bodies unmoved by pushes and the division away from zero
        // mass.
        velocity_ += impulse / mass + velocity_change;
    }
}

void Rigidbody::set_kinematic(bool on) {
    is_kinematic = on;
    if (backend_) {
        // `velocity_` goes stale while the backend simulates, so it is refreshed before the change
        // is announced.
        velocity_ = backend_->body_velocity(*this);
        backend_->body_changed(*this);
    }
}

void Rigidbody::set_use_gravity(bool on) {
    use_gravity = on;
    if (backend_) {
        velocity_ = backend_->body_velocity(*this);
        backend_->body_changed(*this);
    }
}

void Rigidbody::on_enabled() {
    if (auto* physics = world().system<PhysicsBackend>()) physics->body_enabled(*this);
}

void Rigidbody::on_disabled() {
    if (backend_) {
        velocity_ = backend_->body_velocity(*this);
        backend_->body_disabled(*this);
    }
}

ENG_TYPE_AS(Rigidbody, Rigidbody,
    t.field("mass", &Rigidbody::mass);
    t.field("is_kinematic", &Rigidbody::is_kinematic);
    t.field("use_gravity", &Rigidbody::use_gravity);
    t.field("drag", &Rigidbody::drag);
    t.field("starts_asleep", &Rigidbody::starts_asleep);
    t.rule([](const Rigidbody& b, Validation& v) {
        // Written as a negation so that NaN fails too.
        if (!(b.mass > 0)) v.fail(fmt::format("mass must be greater than 0, not {}", b.mass));
        if (!(b.drag >= 0 && b.drag <= 1)) v.fail(fmt::format("drag must lie in 0..1, not {}", b.drag));
    }););

}  // namespace eng
