/*
 * Ties a collider to its surroundings: finds the rigid body that carries it, converts local points
 * to world space, and reports to the physics backend when it is enabled or disabled.
 */
#include <fmt/format.h>

#include "platform/physics.hpp"
#include "platform/registration.hpp"

namespace eng {

Rigidbody* Collider::attached_rigidbody() const {
    // Starts at the collider's own object and climbs. A disabled body is passed over, so an
    // enabled one further up is still found.
    for (const Transform* t = &transform(); t; t = t->parent())
        if (auto* body = t->game_object().get_component<Rigidbody>(); body && body->enabled()) return body;
    return nullptr;
}

GameObject& Collider::struck_object() const {
    if (auto* body = attached_rigidbody()) return body->game_object();
    return game_object();
}

vec3 Collider::to_world(vec3 local_point) const { return transform().transform_point(local_point); }

void Collider::on_enabled() {
    if (auto* physics = world().system<PhysicsBackend>()) physics->collider_enabled(*this);
}

void Collider::on_disabled() {
    // With no backend_ set there is nothing to undo.
    if (backend_) backend_->collider_disabled(*this);
}

ENG_TYPE_AS(Collider, Collider,
    t.field("center", &Collider::center);
    t.field("is_trigger", &Collider::is_trigger);
    t.field("walkable", &Collider::walkable);
    t.field("layer", &Collider::layer);
    t.rule([](const Collider& c, Validation& v) {
        if (c.layer < 0 || c.layer > 31) v.fail(fmt::format("layer must lie in 0..31, not {}", c.layer));
    }););

}  // namespace eng
