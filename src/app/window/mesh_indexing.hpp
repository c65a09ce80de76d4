#pragma once
// A triangle list turned into distinct vertices and the indices that rebuild it, so a corner
// shared by several triangles (a box's quads, a cylinder's caps, a smooth sphere) is shaded once
// per draw instead of once per triangle: a software rasteriser shades vertices on the CPU.
#include <cstdint>
#include <vector>

#include "app/window/primitive_mesh.hpp"

namespace app::window {

struct IndexedMesh {
    std::vector<MeshVertex> vertices;  // each distinct vertex once, in order of first use
    std::vector<std::uint32_t> indices;  // three per triangle, in the list's order
};

// Vertices are merged only when position, normal and texture coordinates are all exactly equal,
// so flat faces keep their own normals and seams keep their texture coordinates.
IndexedMesh index_vertices(const MeshData& mesh);

// Whether the faces turned away from the view can be skipped: every triangle runs counter-
// clockwise seen from the side its normal points to, and the mesh is closed (each edge is shared
// by exactly two triangles, running it opposite ways), so a face seen from behind is always
// hidden behind another. Open meshes (a banner, a plane) and mixed windings are drawn two-sided.
bool can_cull_back_faces(const MeshData& mesh);

}  // namespace app::window
