#include "engine/physics/round_shapes.hpp"

#include <glm/gtc/constants.hpp>

namespace eng::physics_detail {

std::vector<Triangle> capsule_triangles(vec3 center, quat rotation, RoundSize size) {
    constexpr int slices = 12;
    constexpr int rings_per_cap = 4;
    // Rings from the top pole to the bottom pole; the two equator rings are apart by the
    // straight part of the capsule.
    std::vector<std::vector<vec3>> rings;
    for (int cap = 0; cap < 2; ++cap) {
        for (int i = 0; i <= rings_per_cap; ++i) {
            float polar = (cap == 0 ? i : rings_per_cap + i) * glm::half_pi<float>() / rings_per_cap;
            float y = std::cos(polar) * size.radius + (cap == 0 ? size.half_cylinder : -size.half_cylinder);
            const bool pole = (cap == 0 && i == 0) || (cap == 1 && i == rings_per_cap);
            float ring_radius = pole ? 0.0f : std::sin(polar) * size.radius;
            std::vector<vec3> ring;
            for (int s = 0; s < slices; ++s) {
                float a = s * glm::two_pi<float>() / slices;
                ring.push_back(center + rotation * vec3(std::cos(a) * ring_radius, y, -std::sin(a) * ring_radius));
            }
            rings.push_back(std::move(ring));
        }
    }
    std::vector<Triangle> out;
    for (std::size_t r = 0; r + 1 < rings.size(); ++r) {
        const auto& upper = rings[r];
        const auto& lower = rings[r + 1];
        if (upper[0] == lower[0]) continue;  // a sphere's two equators coincide
        for (int s = 0; s < slices; ++s) {
            int n = (s + 1) % slices;
            // Degenerate triangles at the poles and between equal rings carry no surface.
            if (upper[s] != upper[n]) out.push_back({upper[s], lower[s], upper[n]});
            if (lower[s] != lower[n]) out.push_back({upper[n], lower[s], lower[n]});
        }
    }
    return out;
}

}  // namespace eng::physics_detail
