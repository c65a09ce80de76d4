/*
 * Runs the whole Recast pipeline on one piece of geometry and packs the result as a single Detour
 * tile. Input is checked first, then metres are converted to cells, triangles become a height
 * field, and that is filtered, cut by obstacles, eroded, split into regions and traced into
 * polygons with a detail mesh. Each stage reads what the previous one left, so their order is
 * fixed. A failed stage ends the bake with its text in the error field and no tile.
 */
#include "nav_baker.hpp"

#include <DetourAlloc.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fmt/format.h>
#include <memory>

#include "platform/log.hpp"

namespace eng {

namespace {
// One deleter with an overload per Recast type, so an early return at any stage frees whatever has
// been allocated so far.
struct RecastFree {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T>
using RecastPtr = std::unique_ptr<T, RecastFree>;

// Recast leaves polygon flags at 0, and Detour's default query filter passes only polygons with a
// flag bit set; without this bit no path would be found.
constexpr unsigned short walk_flag = 1;
}  // namespace

NavBaker::Result NavBaker::bake(const NavGeometry& geometry, const NavBakeSettings& s) {
    Result result;
    if (geometry.empty()) {
        result.error = "no walkable surface";
        return result;
    }
    const int vertex_count = static_cast<int>(geometry.vertices.size() / 3);
    const int triangle_count = static_cast<int>(geometry.triangles.size() / 3);
    // Recast turns coordinates into cell indexes with float-to-int casts: an infinite, NaN or
    // enormous coordinate is undefined behaviour there, so such geometry never reaches it.
    auto finite = [](float v) { return std::isfinite(v); };
    bool all_finite = std::all_of(geometry.vertices.begin(), geometry.vertices.end(), finite);
    for (const auto& o : geometry.obstacles)
        all_finite = all_finite && std::all_of(std::begin(o.corners), std::end(o.corners), finite) && finite(o.min_y) &&
                     finite(o.max_y);
    if (!all_finite) {
        result.error = "the walkable geometry holds a value that is not a finite number";
        return result;
    }

    rcConfig cfg{};
    rcCalcBounds(geometry.vertices.data(), vertex_count, cfg.bmin, cfg.bmax);
    // Makes room above the highest surface for an agent standing on it.
    cfg.bmax[1] += s.agent_height;
    const float extent = std::max(cfg.bmax[0] - cfg.bmin[0], cfg.bmax[2] - cfg.bmin[2]);
    const float height = cfg.bmax[1] - cfg.bmin[1];
    // Recast stores span heights in 13 bits, at most 8191 cells: with a cell height of 0.2 the
    // limit is about 1638 m.
    const float max_height = static_cast<float>(RC_SPAN_MAX_HEIGHT) * s.cell_height;
    // Written as "not within the limit" so that a NaN also fails. Finite coordinates can still be
    // so far apart that their difference overflows to infinity, which is refused here too.
    if (!(extent <= max_bake_extent) || !(height <= max_height)) {
        result.error = fmt::format(
            "the walkable geometry spans {:.0f} m across and {:.0f} m in height; a bake holds at most {:.0f} m across "
            "and {:.0f} m in height",
            extent, height, max_bake_extent, max_height);
        return result;
    }
    // Large levels get coarser cells instead of a larger grid: 1000 m with at most 2000 cells per
    // side gives 0.5, which replaces a requested 0.2.
    cfg.cs = std::max(s.cell_size, extent / static_cast<float>(s.max_cells_per_side));
    cfg.ch = s.cell_height;
    cfg.walkableSlopeAngle = s.agent_max_slope;
    // Rounding goes against the agent: height and radius up, climb down. With cells 0.2 high, a
    // height of 1.9 needs 10 cells and a climb of 0.5 allows only 2.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agent_height / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agent_max_climb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agent_radius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(s.edge_max_length / cfg.cs);
    cfg.maxSimplificationError = s.edge_max_error;
    // The setting is the side of a square in cells, while Recast wants an area: 8 becomes 64
    // cells.
    cfg.minRegionArea = static_cast<int>(s.region_min_size * s.region_min_size);
    cfg.mergeRegionArea = static_cast<int>(s.region_merge_size * s.region_merge_size);
    cfg.maxVertsPerPoly = s.verts_per_poly;
    // 0 turns off Recast's height sampling; larger settings are in cells and are scaled to world
    // units here.
    cfg.detailSampleDist = s.detail_sample_distance < 0.9f ? 0 : cfg.cs * s.detail_sample_distance;
    cfg.detailSampleMaxError = cfg.ch * s.detail_sample_max_error;
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    result.cell_size = cfg.cs;

    rcContext ctx(false);
    auto fail = [&](const char* step) {
        result.error = fmt::format("Recast could not {}", step);
        result.tile.clear();
        return result;
    };

    RecastPtr<rcHeightfield> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return fail("create the height field");
    // Starts at 0, Recast's null area; the next call marks only triangles within the slope limit,
    // so steep ones remain unwalkable.
    std::vector<unsigned char> areas(static_cast<std::size_t>(triangle_count), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, geometry.vertices.data(), vertex_count,
                            geometry.triangles.data(), triangle_count, areas.data());
    if (!rcRasterizeTriangles(&ctx, geometry.vertices.data(), vertex_count, geometry.triangles.data(), areas.data(),
                              triangle_count, *solid, cfg.walkableClimb))
        return fail("rasterise the surfaces");
    // This filter can make spans walkable again, so it runs before the two that take away ledges
    // and places with too little headroom.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    RecastPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        return fail("build the compact height field");
    // Later stages read only the compact field, so the larger one is freed early to lower peak
    // memory.
    solid.reset();
    // Obstacles are cut out before the erosion, so agents also keep their radius from them.
    for (const auto& o : geometry.obstacles)
        rcMarkConvexPolyArea(&ctx, o.corners, 4, o.min_y - s.agent_max_climb, o.max_y, RC_NULL_AREA, *chf);
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return fail("erode the walkable area");
    // Region building reads these distances and cannot run before them.
    if (!rcBuildDistanceField(&ctx, *chf)) return fail("build the distance field");
    if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return fail("build regions");

    RecastPtr<rcContourSet> contours(rcAllocContourSet());
    if (!contours || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours))
        return fail("build contours");
    RecastPtr<rcPolyMesh> mesh(rcAllocPolyMesh());
    if (!mesh || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *mesh)) return fail("build polygons");
    RecastPtr<rcPolyMeshDetail> detail(rcAllocPolyMeshDetail());
    if (!detail ||
        !rcBuildPolyMeshDetail(&ctx, *mesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *detail))
        return fail("build the detail mesh");
    // Recast counts an empty mesh as success, so it is caught here with a message of its own.
    if (mesh->npolys == 0) {
        result.error = "the surfaces leave no walkable area for the agent size";
        return result;
    }
    // Detour indexes a tile's vertices with 16 bits and refuses 0xffff or more.
    if (mesh->nverts >= 0xffff) return fail("fit the polygons into one tile");

    for (int i = 0; i < mesh->npolys; ++i)
        if (mesh->areas[i] == RC_WALKABLE_AREA) mesh->flags[i] = walk_flag;

    dtNavMeshCreateParams params{};
    params.verts = mesh->verts;
    params.vertCount = mesh->nverts;
    params.polys = mesh->polys;
    params.polyAreas = mesh->areas;
    params.polyFlags = mesh->flags;
    params.polyCount = mesh->npolys;
    params.nvp = mesh->nvp;
    params.detailMeshes = detail->meshes;
    params.detailVerts = detail->verts;
    params.detailVertsCount = detail->nverts;
    params.detailTris = detail->tris;
    params.detailTriCount = detail->ntris;
    // Detour takes these three in world units, not in the cell counts of cfg.
    params.walkableHeight = s.agent_height;
    params.walkableRadius = s.agent_radius;
    params.walkableClimb = s.agent_max_climb;
    // Mesh vertices are stored as cell offsets from this corner, so origin, cs and ch must match
    // those of the bake or the tile would be shifted or scaled.
    std::memcpy(params.bmin, mesh->bmin, sizeof params.bmin);
    std::memcpy(params.bmax, mesh->bmax, sizeof params.bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size)) return fail("create the Detour tile");
    // Copied into the vector because Detour allocated the buffer and dtFree must release it.
    result.tile.assign(data, data + size);
    dtFree(data);
    result.polygons = mesh->npolys;
    return result;
}

}  // namespace eng
