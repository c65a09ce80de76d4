/*
 * Finds where a ray enters a turned box by moving the ray into the box's own axes and narrowing
 * its fraction range against each pair of faces.
 */
#include "engine/vehicles/wheel_ray.hpp"

#include <algorithm>
#include <cmath>

namespace eng {

bool ray_hits_box(const btBoxShape& box, const btTransform& frame, const btVector3& from, const btVector3& to,
                  btScalar& fraction, btVector3& normal) {
    const btTransform to_local = frame.inverse();
    const btVector3 a = to_local(from), b = to_local(to);
    const btVector3 d = b - a;
    const btVector3 half = box.getHalfExtentsWithMargin();
    btScalar enter = 0, leave = 1;
    int axis = -1;
    btScalar side = 0;
    for (int i = 0; i < 3; ++i) {
        // Parallel to this pair of faces, so dividing would blow up: the ray either misses
        // outright or the pair sets no limit.
        if (std::fabs(d[i]) < 1e-9f) {
            if (a[i] < -half[i] || a[i] > half[i]) return false;
            continue;
        }
        // With half size 1, a = -3 and d = 4, the ray enters at 0.5 and leaves at 1, through the
        // negative face.
        btScalar t0 = (-half[i] - a[i]) / d[i], t1 = (half[i] - a[i]) / d[i];
        btScalar face = -1;
        if (t0 > t1) std::swap(t0, t1), face = 1;
        if (t0 > enter) enter = t0, axis = i, side = face;
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    if (axis < 0) return false;  // starts inside: as Bullet, no hit from within
    btVector3 local_normal(0, 0, 0);
    local_normal[axis] = side;
    fraction = enter;
    normal = frame.getBasis() * local_normal;
    return true;
}

}  // namespace eng
