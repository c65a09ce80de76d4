#pragma once
// Triangle lists for the primitive shapes, in object space with outward normals, sized like the
// shapes the scene files assume: a 1 m cube, a cylinder 2 m tall of radius 0.5, a sphere of
// radius 0.5 and a 10 m square plane facing up.
#include <string_view>
#include <vector>

#include "app/window/window_math.hpp"

namespace app::window {

struct MeshVertex {
    vec3 position;
    vec3 normal;
    vec2 uv{0, 0};  // texture coordinates; primitives take theirs from the world instead
};

// Three vertices per triangle, no index buffer: flat faces need their own normals anyway.
struct MeshData {
    std::vector<MeshVertex> vertices;
};

// Segments around the round shapes; enough to look round at menu distances.
inline constexpr int round_segments = 24;
inline constexpr int sphere_rings = 12;

MeshData make_box();
MeshData make_cylinder(int segments = round_segments);
MeshData make_sphere(int segments = round_segments, int rings = sphere_rings);
MeshData make_plane();

// The mesh of a primitive name; false when the name is not a primitive.
bool make_primitive(std::string_view shape, MeshData& out);

}  // namespace app::window
