/*
 * Builds, converts and compares rotations and vectors on top of glm, taking and returning angles
 * in degrees and working in radians inside. A zero-length direction gets a fixed answer, 0 from
 * angle and identity from look_rotation, where normalizing or dividing would give NaN.
 */
#include "platform/math.hpp"

#include <algorithm>
#include <cmath>
#include <glm/gtx/quaternion.hpp>

namespace eng::math {

quat identity() { return quat(1, 0, 0, 0); }

quat euler(vec3 degrees) {
    vec3 r = glm::radians(degrees);
    // Applied to a vector: z first, then x, then y.
    return glm::angleAxis(r.y, up) * glm::angleAxis(r.x, right) * glm::angleAxis(r.z, forward);
}

vec3 to_euler(quat q) {
    // Inverse of euler(): extract y, x, z from the rotation matrix of q = Ry * Rx * Rz.
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    // Near x = ±90 degrees, y and z turn about the same axis and cannot be told apart, so z
    // becomes 0 and y takes the combined turn: euler (90, 30, 10) comes back as about (90, 20, 0).
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    vec3 d = glm::degrees(vec3(x, y, z));
    for (int i = 0; i < 3; ++i)
        if (d[i] < 0) d[i] += 360.0f;
    return d;
}

quat angle_axis(float degrees, vec3 axis) { return glm::angleAxis(glm::radians(degrees), glm::normalize(axis)); }

float distance(vec3 a, vec3 b) { return glm::distance(a, b); }

float angle(vec3 from, vec3 to) {
    float denom = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
    if (denom < 1e-15f) return 0;
    float c = std::clamp(glm::dot(from, to) / denom, -1.0f, 1.0f);
    return glm::degrees(std::acos(c));
}

float angle(quat a, quat b) {
    // q and -q are the same rotation, hence the abs; the cap keeps acos within its domain.
    float d = std::min(std::abs(glm::dot(a, b)), 1.0f);
    return d > 1.0f - 1e-6f ? 0.0f : glm::degrees(std::acos(d) * 2.0f);
}

quat look_rotation(vec3 forward_dir) {
    if (glm::dot(forward_dir, forward_dir) < 1e-12f) return identity();
    vec3 f = glm::normalize(forward_dir);
    vec3 r = glm::cross(up, f);
    if (glm::dot(r, r) < 1e-12f) {
        // Looking straight up or down: any right axis perpendicular to f will do.
        r = glm::cross(vec3(0, 0, f.y > 0 ? -1 : 1), f);
    }
    r = glm::normalize(r);
    vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);
    return glm::normalize(glm::quat_cast(m));
}

quat slerp(quat a, quat b, float t) { return glm::slerp(a, b, std::clamp(t, 0.0f, 1.0f)); }

vec3 lerp(vec3 a, vec3 b, float t) { return glm::mix(a, b, std::clamp(t, 0.0f, 1.0f)); }

bool rotation_equals(quat a, quat b) { return glm::dot(a, b) > 1.0f - 1e-6f; }

quat rotate_towards(quat from, quat to, float max_degrees) {
    float total = angle(from, to);
    // Nothing is left to turn, and the division below would be by zero. For rotations 90 degrees
    // apart and a limit of 30, t is 1/3.
    if (total <= 0.0f) return to;
    return slerp(from, to, std::min(1.0f, max_degrees / total));
}

}  // namespace eng::math
