#include "app/window/primitive_mesh.hpp"

#include <cmath>
#include <numbers>

namespace app::window {

namespace {

void add_triangle(MeshData& mesh, vec3 a, vec3 b, vec3 c, vec3 normal) {
    mesh.vertices.push_back({a, normal});
    mesh.vertices.push_back({b, normal});
    mesh.vertices.push_back({c, normal});
}

// Corners counter-clockwise seen from the side the normal points to, as on every face here:
// the renderer skips the faces of closed meshes that turn away from the view.
void add_quad(MeshData& mesh, vec3 a, vec3 b, vec3 c, vec3 d, vec3 normal) {
    add_triangle(mesh, a, b, c, normal);
    add_triangle(mesh, a, c, d, normal);
}

vec3 ring_point(float angle, float radius, float y) {
    return {radius * std::cos(angle), y, radius * std::sin(angle)};
}

}  // namespace

MeshData make_box() {
    MeshData mesh;
    const float h = 0.5f;
    // Each face: its normal and two axes spanning it.
    const vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const vec3& n : normals) {
        vec3 u = std::abs(n.y) > 0.5f ? vec3{1, 0, 0} : vec3{0, 1, 0};
        vec3 v = glm::cross(n, u);
        vec3 centre = n * h;
        add_quad(mesh, centre + (-u - v) * h, centre + (u - v) * h, centre + (u + v) * h, centre + (-u + v) * h, n);
    }
    return mesh;
}

MeshData make_cylinder(int segments) {
    MeshData mesh;
    const float radius = 0.5f, half_height = 1.0f;
    const float step = 2 * std::numbers::pi_v<float> / static_cast<float>(segments);
    for (int i = 0; i < segments; ++i) {
        float a0 = step * static_cast<float>(i), a1 = step * static_cast<float>(i + 1);
        vec3 b0 = ring_point(a0, radius, -half_height), b1 = ring_point(a1, radius, -half_height);
        vec3 t0 = ring_point(a0, radius, half_height), t1 = ring_point(a1, radius, half_height);
        // Flat side facets: the normal points through the middle of the facet.
        vec3 side = glm::normalize(ring_point((a0 + a1) / 2, 1, 0));
        add_quad(mesh, b0, t0, t1, b1, side);
        add_triangle(mesh, {0, half_height, 0}, t1, t0, {0, 1, 0});
        add_triangle(mesh, {0, -half_height, 0}, b0, b1, {0, -1, 0});
    }
    return mesh;
}

MeshData make_sphere(int segments, int rings) {
    MeshData mesh;
    const float radius = 0.5f;
    const float pi = std::numbers::pi_v<float>;
    auto point = [&](int ring, int segment) {
        float polar = pi * static_cast<float>(ring) / static_cast<float>(rings);
        float around = 2 * pi * static_cast<float>(segment) / static_cast<float>(segments);
        return vec3{std::sin(polar) * std::cos(around), std::cos(polar), std::sin(polar) * std::sin(around)};
    };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            vec3 p00 = point(r, s), p01 = point(r, s + 1), p10 = point(r + 1, s), p11 = point(r + 1, s + 1);
            // Smooth shading: each vertex's normal is its direction from the centre. The poles'
            // rings collapse to a point, so only one triangle of those quads has an area.
            if (r != 0) {
                mesh.vertices.push_back({p00 * radius, p00});
                mesh.vertices.push_back({p01 * radius, p01});
                mesh.vertices.push_back({p10 * radius, p10});
            }
            if (r != rings - 1) {
                mesh.vertices.push_back({p01 * radius, p01});
                mesh.vertices.push_back({p11 * radius, p11});
                mesh.vertices.push_back({p10 * radius, p10});
            }
        }
    return mesh;
}

MeshData make_plane() {
    MeshData mesh;
    const float h = 5.0f;
    add_quad(mesh, {-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}, {0, 1, 0});
    return mesh;
}

bool make_primitive(std::string_view shape, MeshData& out) {
    if (shape == "box") out = make_box();
    else if (shape == "cylinder") out = make_cylinder();
    else if (shape == "sphere") out = make_sphere();
    else if (shape == "plane") out = make_plane();
    else return false;
    return true;
}

}  // namespace app::window
