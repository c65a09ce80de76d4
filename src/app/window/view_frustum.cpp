#include "app/window/view_frustum.hpp"

#include <algorithm>
#include <cmath>

namespace app::window {

BoundingSphere bounding_sphere(const MeshData& mesh) {
    if (mesh.vertices.empty()) return {};
    vec3 low = mesh.vertices.front().position, high = low;
    for (const MeshVertex& v : mesh.vertices) {
        low = glm::min(low, v.position);
        high = glm::max(high, v.position);
    }
    BoundingSphere sphere{(low + high) * 0.5f, 0};
    for (const MeshVertex& v : mesh.vertices)
        sphere.radius = std::max(sphere.radius, glm::length(v.position - sphere.centre));
    return sphere;
}

BoundingSphere transformed(const BoundingSphere& sphere, const glm::mat4& object_to_world) {
    // The most any direction is stretched is the root of the largest eigenvalue of MᵀM, which is
    // at most its largest absolute row sum: exact when the axes are at right angles (the usual
    // case), still enough when a turned part sits under a stretched parent.
    const glm::mat3 m(object_to_world);
    const glm::mat3 gram = glm::transpose(m) * m;
    float bound = 0;
    for (int row = 0; row < 3; ++row)
        bound = std::max(bound, std::abs(gram[0][row]) + std::abs(gram[1][row]) + std::abs(gram[2][row]));
    return {vec3(object_to_world * vec4(sphere.centre, 1)), sphere.radius * std::sqrt(bound)};
}

ViewFrustum::ViewFrustum(const glm::mat4& m) {
    // Rows of the matrix: a point is inside when -w <= x, y, z <= w in clip space.
    const vec4 row[4] = {{m[0][0], m[1][0], m[2][0], m[3][0]},
                         {m[0][1], m[1][1], m[2][1], m[3][1]},
                         {m[0][2], m[1][2], m[2][2], m[3][2]},
                         {m[0][3], m[1][3], m[2][3], m[3][3]}};
    for (int axis = 0; axis < 3; ++axis) {
        planes_[axis * 2] = row[3] + row[axis];
        planes_[axis * 2 + 1] = row[3] - row[axis];
    }
    for (vec4& p : planes_) {
        const float length = glm::length(vec3(p));
        if (length > 0) p /= length;
    }
}

bool ViewFrustum::may_see(const BoundingSphere& sphere) const {
    for (const vec4& p : planes_)
        if (glm::dot(vec3(p), sphere.centre) + p.w < -sphere.radius) return false;
    return true;
}

}  // namespace app::window
