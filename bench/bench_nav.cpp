// Navigation mesh of a 500 m by 500 m level with 200 obstacles: a cold bake against a load of
// the same mesh from the cache, both measured in this run. The baseline is collecting and
// keying the level's geometry, the work every load does before it bakes or reads.
// Path requests on that mesh: 1,000 agents re-planned in one frame through the engine's path
// query against the same Detour queries (nearest polygons, polygon path, corners) made
// directly, with the same filter, search box and buffers; both must give the same corners.
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

#include "engine/nav/nav_geometry.hpp"
#include "engine/nav/nav_system.hpp"
#include "platform/navigation.hpp"
#include "platform/random.hpp"
#include "platform/world.hpp"
#include "ratio_report.hpp"

namespace {

constexpr float level_size = 500;
constexpr int obstacle_count = 200;

void build_level(eng::World& world) {
    auto& ground = world.create_object("Ground");
    ground.transform().set_position({0, -0.5f, 0});
    ground.add_component<eng::NavSurface>().size = {level_size, 1, level_size};
    // A fixed grid with varied sizes, so every run bakes the same level.
    for (int i = 0; i < obstacle_count; ++i) {
        auto& o = world.create_object("Obstacle");
        const float x = -225 + static_cast<float>(i % 15) * 32 + static_cast<float>(i % 7);
        const float z = -225 + static_cast<float>(i / 15) * 32 + static_cast<float>(i % 5);
        o.transform().set_position({x, 1.5f, z});
        o.transform().set_rotation(eng::math::euler({0, static_cast<float>(i * 37 % 90), 0}));
        o.add_component<eng::NavObstacle>().size = {4.0f + static_cast<float>(i % 4) * 2, 3, 3.0f + static_cast<float>(i % 3) * 3};
    }
}

std::filesystem::path bench_dir(const char* name) {
    return std::filesystem::temp_directory_path() / (std::string("tr_bench_nav_") + name + "_" + std::to_string(::getpid()));
}

void BM_NavCollectAndKey(benchmark::State& state) {
    eng::World world;
    build_level(world);
    for (auto _ : state) {
        auto geometry = eng::NavGeometry::collect(world);
        benchmark::DoNotOptimize(eng::nav_content_key(geometry, eng::NavBakeSettings{}));
    }
}
BENCHMARK(BM_NavCollectAndKey)->Unit(benchmark::kMillisecond);

// A cold bake (empty cache) and a cached load of the same level, alternated sample by sample
// over two worlds so both see the same machine state.
void BM_NavCachedLoadAgainstColdBake(benchmark::State& state) {
    eng::World cold_world, cached_world;
    build_level(cold_world);
    build_level(cached_world);
    auto& cold = eng::NavSystem::ensure(cold_world);
    auto& cached = eng::NavSystem::ensure(cached_world);
    const auto cold_dir = bench_dir("cold"), cached_dir = bench_dir("cached");
    cold_world.set_data_dir(cold_dir);
    cached_world.set_data_dir(cached_dir);
    if (!cached.rebuild()) state.SkipWithError("first bake failed");  // fills the cache once
    bool failed = false;
    bench::interleaved_prepared(
        state, [&] { std::filesystem::remove_all(cold_dir); }, [&] { failed |= !cold.rebuild(); }, [] {},
        [&] { failed |= !cached.rebuild(); });
    if (failed) state.SkipWithError("a bake or a cached load failed");
    state.counters["polygons"] = cached.polygon_count();
    state.counters["cold_bakes"] = cold.bake_count();
    state.counters["cache_loads"] = cached.cache_load_count();
    std::filesystem::remove_all(cold_dir);
    std::filesystem::remove_all(cached_dir);
}
BENCHMARK(BM_NavCachedLoadAgainstColdBake)->Unit(benchmark::kMillisecond)->Iterations(12);

void BM_NavCachedLoad(benchmark::State& state) {
    eng::World world;
    build_level(world);
    auto& nav = eng::NavSystem::ensure(world);
    const auto dir = bench_dir("cached_only");
    world.set_data_dir(dir);
    if (!nav.rebuild()) state.SkipWithError("first bake failed");
    for (auto _ : state)
        if (!nav.rebuild()) state.SkipWithError("load failed");
    state.counters["bakes"] = nav.bake_count();
    state.counters["cache_loads"] = nav.cache_load_count();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_NavCachedLoad)->Unit(benchmark::kMillisecond);

constexpr int agent_count = 1000;
constexpr int max_polys = 256;

// Every agent's corners from the bare Detour queries, in Detour's own buffers.
struct BarePaths {
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    dtQueryFilter filter;
    std::vector<float> points = std::vector<float>(static_cast<std::size_t>(agent_count) * max_polys * 3);
    std::vector<int> counts = std::vector<int>(agent_count);
    dtPolyRef polys[max_polys];

    explicit BarePaths(const dtNavMesh* mesh) { query->init(mesh, 2048); }
    ~BarePaths() { dtFreeNavMeshQuery(query); }

    void plan(const std::vector<std::pair<eng::vec3, eng::vec3>>& trips) {
        const float half[3] = {5, 10, 5};
        for (int i = 0; i < agent_count; ++i) {
            const auto& [from, to] = trips[static_cast<std::size_t>(i)];
            int& count = counts[static_cast<std::size_t>(i)];
            count = 0;
            dtPolyRef start = 0, end = 0;
            float a[3], b[3];
            if (dtStatusFailed(query->findNearestPoly(&from.x, half, &filter, &start, a)) || !start ||
                dtStatusFailed(query->findNearestPoly(&to.x, half, &filter, &end, b)) || !end)
                continue;
            int poly_count = 0;
            if (dtStatusFailed(query->findPath(start, end, a, b, &filter, polys, &poly_count, max_polys)) || poly_count == 0)
                continue;
            float* out = &points[static_cast<std::size_t>(i) * max_polys * 3];
            if (dtStatusFailed(query->findStraightPath(a, b, polys, poly_count, out, nullptr, nullptr, &count, max_polys)))
                count = 0;
        }
    }
};

// Agents whose corners differ between the two sides (a path found on one side only counts).
int differing_paths(const BarePaths& bare, const std::vector<std::vector<eng::vec3>>& ours) {
    int differ = 0;
    for (int i = 0; i < agent_count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        bool same = static_cast<int>(ours[k].size()) == bare.counts[k];
        for (int c = 0; same && c < bare.counts[k]; ++c) {
            const float* p = &bare.points[(k * max_polys + static_cast<std::size_t>(c)) * 3];
            same = ours[k][static_cast<std::size_t>(c)] == eng::vec3(p[0], p[1], p[2]);
        }
        differ += !same;
    }
    return differ;
}

void BM_PathRequests(benchmark::State& state) {
    eng::World world;
    build_level(world);
    auto& nav = eng::NavSystem::ensure(world);
    if (!nav.rebuild()) {
        state.SkipWithError("bake failed");
        return;
    }
    std::mt19937 random(5);
    std::uniform_real_distribution<float> spread(-240, 240);
    std::vector<std::pair<eng::vec3, eng::vec3>> trips;
    for (int i = 0; i < agent_count; ++i) trips.push_back({{spread(random), 0, spread(random)}, {spread(random), 0, spread(random)}});
    BarePaths bare(nav.query()->getAttachedNavMesh());
    std::vector<std::vector<eng::vec3>> ours(agent_count);
    auto plan_ours = [&] {
        for (int i = 0; i < agent_count; ++i) {
            const auto& [from, to] = trips[static_cast<std::size_t>(i)];
            eng::navigation::find_path(world, from, to, ours[static_cast<std::size_t>(i)]);
        }
    };
    bench::interleaved(state, [&] { bare.plan(trips); }, plan_ours);
    // The queries are deterministic: the last frame of each side stands for all of them.
    const int differ = differing_paths(bare, ours);
    const int found = static_cast<int>(std::count_if(bare.counts.begin(), bare.counts.end(), [](int c) { return c > 0; }));
    state.counters["agents"] = agent_count;
    state.counters["paths_found"] = found;
    std::printf("%d agents re-planned, %d paths found; engine %.0f us, bare Detour %.0f us per frame\n", agent_count, found,
                state.counters["measured_us"].value, state.counters["baseline_us"].value);
    if (differ) state.SkipWithError("the engine's paths differ from the bare Detour queries'");
    if (found < agent_count / 2) state.SkipWithError("most requests found no path: the level does not exercise the queries");
}
BENCHMARK(BM_PathRequests)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    // The cache exists to make a repeated load far cheaper than a bake.
    return bench::run_with_ratios(argc, argv,
                                  {{"BM_NavCachedLoadAgainstColdBake/iterations:12", "", 0.25},
                                   {"BM_NavCachedLoad", "BM_NavCollectAndKey", 20},
                                   // A path request costs what Detour's own queries cost.
                                   {"BM_PathRequests/min_time:2.000", "", 1.2}});
}
