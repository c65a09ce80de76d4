// Navigation mesh of a 500 m by 500 m level with 200 obstacles: a cold bake against a load of
// the same mesh from the cache, both measured in this run. The baseline is collecting and
// keying the level's geometry, the work every load does before it bakes or reads.
#include <unistd.h>

#include <filesystem>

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

}  // namespace

int main(int argc, char** argv) {
    // The cache exists to make a repeated load far cheaper than a bake.
    return bench::run_with_ratios(argc, argv,
                                  {{"BM_NavCachedLoadAgainstColdBake/iterations:12", "", 0.25},
                                   {"BM_NavCachedLoad", "BM_NavCollectAndKey", 20}});
}
