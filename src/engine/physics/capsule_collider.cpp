/*
 * Turns a capsule into world-space triangles through the shared round-shape code, and registers
 * its fields with a rule that both sizes are positive.
 */
#include <fmt/format.h>

#include "engine/physics/round_shapes.hpp"
#include "platform/registration.hpp"

namespace eng {

std::vector<Triangle> CapsuleCollider::world_triangles() const {
    return physics_detail::capsule_triangles(to_world(center), transform().rotation(), physics_detail::world_size(*this));
}

ENG_TYPE_AS(CapsuleCollider, CapsuleCollider,
    t.base<Collider>();
    t.field("radius", &CapsuleCollider::radius);
    t.field("height", &CapsuleCollider::height);
    t.rule([](const CapsuleCollider& c, Validation& v) {
        // Written as !(x > 0) so that NaN is refused too; a test for x <= 0 would let it through.
        if (!(c.radius > 0)) v.fail(fmt::format("radius must be greater than 0, not {}", c.radius));
        if (!(c.height > 0)) v.fail(fmt::format("height must be greater than 0, not {}", c.height));
    }););

}  // namespace eng
