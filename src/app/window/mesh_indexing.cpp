#include "app/window/mesh_indexing.hpp"

#include <cstring>
#include <string_view>
#include <unordered_map>

namespace app::window {

IndexedMesh index_vertices(const MeshData& mesh) {
    IndexedMesh out;
    out.indices.reserve(mesh.vertices.size());
    // Keyed by the vertex's bytes (eight floats, no padding): two vertices merge only when they
    // are the same bit for bit; a -0 beside a +0 merely stays apart.
    std::unordered_map<std::string_view, std::uint32_t> seen;
    seen.reserve(mesh.vertices.size());
    for (const MeshVertex& v : mesh.vertices) {
        std::string_view key(reinterpret_cast<const char*>(&v), sizeof(MeshVertex));
        auto [it, added] = seen.try_emplace(key, static_cast<std::uint32_t>(out.vertices.size()));
        if (added) out.vertices.push_back(v);
        out.indices.push_back(it->second);
    }
    return out;
}

}  // namespace app::window
