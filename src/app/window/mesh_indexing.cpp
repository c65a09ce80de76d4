#include "app/window/mesh_indexing.hpp"

#include <map>
#include <string_view>
#include <tuple>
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

bool can_cull_back_faces(const MeshData& mesh) {
    const std::vector<MeshVertex>& v = mesh.vertices;
    if (v.empty() || v.size() % 3 != 0) return false;
    // Corners by position only (faces meeting at an edge have their own normals there), on a
    // tenth-of-a-millimetre grid: a ring closed at 360 degrees lands a rounding error from 0.
    std::map<std::tuple<long, long, long>, int> corner_ids;
    auto id = [&](const vec3& p) {
        const vec3 q = glm::round(p * 1e4f);
        return corner_ids
            .try_emplace({static_cast<long>(q.x), static_cast<long>(q.y), static_cast<long>(q.z)},
                         static_cast<int>(corner_ids.size()))
            .first->second;
    };
    // Directed edges: a closed, consistently wound mesh has each exactly once, and its reverse too.
    std::map<std::pair<int, int>, int> edges;
    for (std::size_t t = 0; t < v.size(); t += 3) {
        const vec3 a = v[t].position, b = v[t + 1].position, c = v[t + 2].position;
        const vec3 n = v[t].normal + v[t + 1].normal + v[t + 2].normal;
        if (glm::dot(glm::cross(b - a, c - a), n) <= 0) return false;
        const int ids[3] = {id(a), id(b), id(c)};
        for (int e = 0; e < 3; ++e)
            if (++edges[{ids[e], ids[(e + 1) % 3]}] > 1) return false;
    }
    for (const auto& [edge, count] : edges)
        if (edges.find({edge.second, edge.first}) == edges.end()) return false;
    return true;
}

}  // namespace app::window
