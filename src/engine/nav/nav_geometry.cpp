/*
 * Gathers what a bake needs from a world into flat arrays, and hashes those arrays with the
 * settings into the key for cached meshes. Walkable triangles come from nav surfaces and from
 * fixed colliders marked walkable; obstacles are kept apart as footprints with a height range. The
 * key follows the order in which objects are collected, so the same level in another order gets
 * another key.
 */
#include "nav_geometry.hpp"

#include <cstring>
#include <fmt/format.h>

#include "platform/navigation.hpp"
#include "platform/physics.hpp"
#include "platform/world.hpp"

namespace eng {

void NavGeometry::add_triangles(const std::vector<vec3>& corners) {
    // Taken before the new vertices are added: with 4 already stored, the first new triangle is 4,
    // 5, 6.
    const int base = static_cast<int>(vertices.size() / 3);
    for (const vec3& c : corners) {
        vertices.push_back(c.x);
        vertices.push_back(c.y);
        vertices.push_back(c.z);
    }
    // One or two corners left over after the last full triangle form no triangle.
    for (int i = 0; i + 2 < static_cast<int>(corners.size()); i += 3) {
        triangles.push_back(base + i);
        triangles.push_back(base + i + 1);
        triangles.push_back(base + i + 2);
    }
}

NavGeometry NavGeometry::collect(const World& world) {
    NavGeometry geometry;
    std::vector<vec3> corners;
    for (NavSurface* surface : world.find_objects_of_type<NavSurface>()) {
        corners.clear();
        surface->world_triangles(corners);
        geometry.add_triangles(corners);
    }
    // Static solid colliders that the scene marks walkable are ground too.
    for (Collider* collider : world.find_objects_of_type<Collider>()) {
        // Triggers are not solid, and a collider with a rigidbody can move away from the baked
        // mesh.
        if (!collider->walkable || collider->is_trigger || collider->attached_rigidbody()) continue;
        corners.clear();
        for (const Triangle& t : collider->world_triangles()) corners.insert(corners.end(), {t.a, t.b, t.c});
        geometry.add_triangles(corners);
    }
    for (NavObstacle* obstacle : world.find_objects_of_type<NavObstacle>()) {
        vec3 footprint[4];
        NavObstacleFootprint f{};
        obstacle->world_footprint(footprint, f.min_y, f.max_y);
        for (int i = 0; i < 4; ++i) {
            // Packed as x, y, z per corner, the layout Recast's convex area call reads.
            f.corners[i * 3] = footprint[i].x;
            f.corners[i * 3 + 1] = footprint[i].y;
            f.corners[i * 3 + 2] = footprint[i].z;
        }
        geometry.obstacles.push_back(f);
    }
    return geometry;
}

namespace {
struct Fnv1a {
    std::uint64_t h = 1469598103934665603ull;
    void bytes(const void* data, std::size_t n) {
        auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) {
            h ^= p[i];
            h *= 1099511628211ull;
        }
    }
    // Hashes the raw bytes, so it suits only types without padding, whose contents would be
    // unpredictable.
    template <class T>
    void value(const T& v) {
        bytes(&v, sizeof v);
    }
};
}  // namespace

std::uint64_t nav_content_key(const NavGeometry& g, const NavBakeSettings& s) {
    Fnv1a f;
    // Bumped whenever the bake itself changes, so old cache files are not reused.
    const std::uint32_t bake_format = 1;
    f.value(bake_format);
    // Each count is hashed before its data, so values cannot slide from one array into the next
    // and give the same key.
    f.value(g.vertices.size());
    f.bytes(g.vertices.data(), g.vertices.size() * sizeof(float));
    f.value(g.triangles.size());
    f.bytes(g.triangles.data(), g.triangles.size() * sizeof(int));
    f.value(g.obstacles.size());
    for (const auto& o : g.obstacles) {
        f.bytes(o.corners, sizeof o.corners);
        f.value(o.min_y);
        f.value(o.max_y);
    }
    // A setting that affects the bake must be hashed here, or changing it would load a mesh baked
    // with the old value.
    const float numbers[] = {s.cell_size, s.cell_height, s.agent_height, s.agent_radius, s.agent_max_climb,
                             s.agent_max_slope, s.region_min_size, s.region_merge_size, s.edge_max_length,
                             s.edge_max_error, s.detail_sample_distance, s.detail_sample_max_error};
    f.bytes(numbers, sizeof numbers);
    f.value(s.verts_per_poly);
    f.value(s.max_cells_per_side);
    return f.h;
}

// Padded to 16 digits, so file names have equal length: 255 gives 00000000000000ff.
std::string nav_key_text(std::uint64_t key) { return fmt::format("{:016x}", key); }

}  // namespace eng
