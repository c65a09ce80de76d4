#pragma once
// World-space sizes of the round colliders (a sphere takes the largest scale axis, a capsule its
// y scale for length and the larger of x and z for radius) and their surfaces as triangles.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/physics.hpp"

namespace eng::physics_detail {

struct RoundSize {
    float radius;
    float half_cylinder;  // half the length of the straight part between the caps
};

inline float max_abs(float a, float b) { return std::max(std::fabs(a), std::fabs(b)); }

inline RoundSize world_size(const SphereCollider& c) {
    vec3 s = c.transform().lossy_scale();
    return {c.radius * std::max(std::fabs(s.x), max_abs(s.y, s.z)), 0};
}

inline RoundSize world_size(const CapsuleCollider& c) {
    vec3 s = c.transform().lossy_scale();
    float r = c.radius * max_abs(s.x, s.z);
    float h = c.height * std::fabs(s.y);
    return {r, std::max(h * 0.5f - r, 0.0f)};
}

// A capsule around `center` along the rotated y axis; with half_cylinder 0, a sphere.
std::vector<Triangle> capsule_triangles(vec3 center, quat rotation, RoundSize size);

}  // namespace eng::physics_detail
