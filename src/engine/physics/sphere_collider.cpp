/*
 * Builds a sphere's surface with the capsule routine, and registers its radius with a rule that
 * refuses zero, negative and NaN values.
 */
#include <fmt/format.h>

#include "engine/physics/round_shapes.hpp"
#include "platform/registration.hpp"

namespace eng {

std::vector<Triangle> SphereCollider::world_triangles() const {
    // world_size gives a sphere a half_cylinder of 0, which closes the capsule into a ball.
    return physics_detail::capsule_triangles(to_world(center), transform().rotation(), physics_detail::world_size(*this));
}

ENG_TYPE_AS(SphereCollider, SphereCollider,
    t.base<Collider>();
    t.field("radius", &SphereCollider::radius);
    t.rule([](const SphereCollider& c, Validation& v) {
        if (!(c.radius > 0)) v.fail(fmt::format("radius must be greater than 0, not {}", c.radius));
    }););

}  // namespace eng
