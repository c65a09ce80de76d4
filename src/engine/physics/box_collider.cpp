/*
 * Builds the twelve world-space triangles of a box collider: the eight corners are computed once,
 * then each face is split along the diagonal from its first to its third corner. The size rule is
 * registered alongside.
 */
#include <fmt/format.h>

#include "platform/physics.hpp"
#include "platform/registration.hpp"

namespace eng {

std::vector<Triangle> BoxCollider::world_triangles() const {
    vec3 half = size * 0.5f;
    vec3 corner[8];
    for (int i = 0; i < 8; ++i)
        corner[i] = to_world(center + vec3((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y,
                                           (i & 4) ? half.z : -half.z));
    // Two triangles per face, wound counter-clockwise seen from outside.
    static constexpr int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                        {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    std::vector<Triangle> out;
    out.reserve(12);
    for (const auto& f : faces) {
        out.push_back({corner[f[0]], corner[f[1]], corner[f[2]]});
        out.push_back({corner[f[0]], corner[f[2]], corner[f[3]]});
    }
    return out;
}

ENG_TYPE_AS(BoxCollider, BoxCollider,
    t.base<Collider>();
    t.field("size", &BoxCollider::size);
    t.rule([](const BoxCollider& c, Validation& v) {
        // Written as the negation of an all-positive test so that NaN is refused too; a test for
        // size.x <= 0 would let it pass.
        if (!(c.size.x > 0 && c.size.y > 0 && c.size.z > 0))
            v.fail(fmt::format("size must be greater than 0 on every axis, not [{}, {}, {}]", c.size.x, c.size.y, c.size.z));
    }););

}  // namespace eng
