#pragma once
// The input of a navigation mesh bake: walkable triangles and obstacle footprints in world
// space, gathered from a world's surfaces and obstacles, and the content key that names the bake.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math.hpp"

namespace eng {

class World;

struct NavBakeSettings {
    float cell_size = 0.3f;
    float cell_height = 0.2f;
    float agent_height = 2.0f;
    float agent_radius = 0.5f;
    float agent_max_climb = 0.9f;
    float agent_max_slope = 45.0f;  // degrees
    float region_min_size = 8;      // cells per side
    float region_merge_size = 20;
    float edge_max_length = 12;     // world units
    float edge_max_error = 1.3f;
    int verts_per_poly = 6;
    float detail_sample_distance = 6;   // cells
    float detail_sample_max_error = 1;  // cell heights
    // Larger levels bake with coarser cells so one tile holds them.
    int max_cells_per_side = 2048;
};

struct NavObstacleFootprint {
    float corners[12];  // four corners, x y z each, in order around the footprint
    float min_y;
    float max_y;
};

struct NavGeometry {
    std::vector<float> vertices;  // x y z
    std::vector<int> triangles;   // three vertex indexes each
    std::vector<NavObstacleFootprint> obstacles;

    bool empty() const { return triangles.empty(); }
    void add_triangles(const std::vector<vec3>& corners);  // three corners per triangle

    // The active, enabled surfaces and obstacles of the world, in creation order.
    static NavGeometry collect(const World& world);
};

// A digest of the geometry and the settings: equal content gives an equal key on any run.
std::uint64_t nav_content_key(const NavGeometry& geometry, const NavBakeSettings& settings);
std::string nav_key_text(std::uint64_t key);  // 16 hex digits

}  // namespace eng
