#pragma once
// Vector and rotation math on GLM, with the engine's conventions: degrees for angles,
// y up, z forward.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace eng {

using vec2 = glm::vec2;
using vec3 = glm::vec3;
using vec4 = glm::vec4;
using quat = glm::quat;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

namespace math {

inline constexpr vec3 up{0, 1, 0};
inline constexpr vec3 forward{0, 0, 1};
inline constexpr vec3 right{1, 0, 0};

quat identity();
quat euler(vec3 degrees);           // rotation about z, then x, then y (degrees)
vec3 to_euler(quat q);              // degrees, inverse of euler()
quat angle_axis(float degrees, vec3 axis);
float distance(vec3 a, vec3 b);
float angle(vec3 from, vec3 to);    // unsigned, degrees
float angle(quat a, quat b);        // degrees between two rotations
// Rotation whose forward axis is `forward_dir`, with the world's up axis as up.
quat look_rotation(vec3 forward_dir);
// Spherical interpolation with t clamped to 0..1.
quat slerp(quat a, quat b, float t);
vec3 lerp(vec3 a, vec3 b, float t);
// Two rotations are equal when the dot product of their quaternions exceeds 1 - 1e-6.
bool rotation_equals(quat a, quat b);
quat rotate_towards(quat from, quat to, float max_degrees);

}  // namespace math
}  // namespace eng
