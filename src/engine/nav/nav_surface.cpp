#include <fmt/format.h>

#include "platform/navigation.hpp"
#include "platform/registration.hpp"

namespace eng {

namespace {
// Box faces as corner indexes (bit 0: x, bit 1: y, bit 2: z set means the + side).
constexpr int box_faces[6][4] = {
    {0, 1, 3, 2}, {4, 6, 7, 5},  // -z, +z
    {0, 2, 6, 4}, {1, 5, 7, 3},  // -x, +x
    {0, 4, 5, 1}, {2, 3, 7, 6},  // -y, +y
};

// Recast counts a triangle as walkable by the normal of (b - a) x (c - a); orient each one.
void push_facing(std::vector<vec3>& out, vec3 a, vec3 b, vec3 c, vec3 outward) {
    // Swapping two corners reverses the cross product and so the normal. A triangle without area,
    // or one at right angles to the wanted side, keeps its order.
    if (glm::dot(glm::cross(b - a, c - a), outward) < 0) std::swap(b, c);
    out.push_back(a);
    out.push_back(b);
    out.push_back(c);
}
}  // namespace

void NavSurface::world_triangles(std::vector<vec3>& out) const {
    const Transform& t = transform();
    if (shape == "box") {
        vec3 corners[8];
        for (int i = 0; i < 8; ++i) {
            vec3 local = center + size * 0.5f * vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
            corners[i] = t.transform_point(local);
        }
        const vec3 middle = t.transform_point(center);
        for (const auto& face : box_faces) {
            const vec3 face_middle = (corners[face[0]] + corners[face[1]] + corners[face[2]] + corners[face[3]]) * 0.25f;
            const vec3 outward = face_middle - middle;
            push_facing(out, corners[face[0]], corners[face[1]], corners[face[2]], outward);
            push_facing(out, corners[face[0]], corners[face[2]], corners[face[3]], outward);
        }
        return;
    }
    // Each corner placed once through one matrix: a road's surface has tens of thousands.
    const glm::mat4 to_world = t.local_to_world();
    std::vector<vec3> placed(vertices.size());
    for (std::size_t v = 0; v < vertices.size(); ++v) placed[v] = vec3(to_world * glm::vec4(vertices[v], 1));
    const vec3 up = t.up();
    out.reserve(out.size() + triangles.size());
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const int a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        const int n = static_cast<int>(vertices.size());
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;  // refused by the rules at load
        // Designers need not care about winding: every triangle faces up.
        push_facing(out, placed[static_cast<std::size_t>(a)], placed[static_cast<std::size_t>(b)],
                    placed[static_cast<std::size_t>(c)], up);
    }
}

struct NavSurfaceFields {
    static void describe(TypeBuilder<NavSurface>& t) {
        t.field("shape", &NavSurface::shape);
        t.field("center", &NavSurface::center);
        t.field("size", &NavSurface::size);
        t.field("vertices", &NavSurface::vertices);
        t.field("triangles", &NavSurface::triangles);
        t.rule([](const NavSurface& s, Validation& v) {
            if (s.shape != "box" && s.shape != "mesh") {
                v.fail("shape must be \"box\" or \"mesh\", not \"" + s.shape + "\"");
                // The rules below depend on which shape it is, so an unknown one ends the checks.
                return;
            }
            if (s.shape == "box") {
                if (s.size.x <= 0 || s.size.y < 0 || s.size.z <= 0)
                    v.fail("size must be greater than 0 along x and z and not negative along y");
                return;
            }
            if (s.triangles.empty() || s.triangles.size() % 3 != 0)
                v.fail(fmt::format("triangles must hold three vertex indexes per triangle, got {}", s.triangles.size()));
            for (std::size_t i = 0; i < s.triangles.size(); ++i)
                if (s.triangles[i] < 0 || s.triangles[i] >= static_cast<int>(s.vertices.size())) {
                    v.fail(fmt::format("triangles/{}: vertex index {} is outside the {} vertices", i, s.triangles[i],
                                       s.vertices.size()));
                    // One message is enough; a broken list could otherwise report every index.
                    break;
                }
        });
    }
};

ENG_TYPE_AS(NavSurface, NavSurface, NavSurfaceFields::describe(t););

}  // namespace eng
