/*
 * Turns an obstacle's box into world space: the four corners of its bottom face for the footprint,
 * and the height range over all eight corners, since a tilt can make any of them the lowest or
 * highest.
 */
#include <algorithm>

#include "platform/navigation.hpp"
#include "platform/registration.hpp"

namespace eng {

void NavObstacle::world_footprint(vec3 (&corners)[4], float& min_y, float& max_y) const {
    const Transform& t = transform();
    const vec3 half = size * 0.5f;
    min_y = 1e30f;
    max_y = -1e30f;
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i pick the side along x, y and z: i = 5 gives (1, -1, 1).
        const vec3 p = t.transform_point(center + half * vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1));
        min_y = std::min(min_y, p.y);
        max_y = std::max(max_y, p.y);
    }
    // The footprint goes round the box's bottom face in order; a tilted box is flattened onto it.
    const vec3 local[4] = {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}};
    for (int i = 0; i < 4; ++i) corners[i] = t.transform_point(center + half * local[i]);
}

ENG_TYPE_AS(NavObstacle, NavObstacle,
    t.field("center", &NavObstacle::center);
    t.field("size", &NavObstacle::size);
    t.rule([](const NavObstacle& o, Validation& v) {
        if (o.size.x <= 0 || o.size.y <= 0 || o.size.z <= 0) v.fail("size must be greater than 0 along every axis");
    }););

}  // namespace eng
