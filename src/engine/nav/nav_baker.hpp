#pragma once
// Bakes a single-tile Detour navigation mesh from walkable geometry with Recast.
#include <string>
#include <vector>

#include "nav_geometry.hpp"

namespace eng {

// Wider geometry is refused: the world is kept within 100 km on each horizontal axis.
inline constexpr float max_bake_extent = 200000.0f;

class NavBaker {
public:
    struct Result {
        std::vector<unsigned char> tile;  // Detour tile data, ready for dtNavMesh::init
        int polygons = 0;
        float cell_size = 0;  // the one used, after any coarsening for a large level
        std::string error;    // set when nothing walkable came out or Recast refused
    };
    static Result bake(const NavGeometry& geometry, const NavBakeSettings& settings);
};

}  // namespace eng
