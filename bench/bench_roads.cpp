// Loading a level scene of five 600 m roads (read, checked, curves and meshes computed, colliders
// put into the physics world) against loading the same roads' triangles written out in the file
// as plain mesh colliders, in the same run: building a road from its control points must cost no
// more than reading what it builds. And loading them again in the same process against loading
// them cold.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>

#include "engine/data/json_scene_source.hpp"
#include "engine/physics/bullet_physics.hpp"
#include "engine/physics/mesh_shape_cache.hpp"
#include "engine/roads/road_shape_cache.hpp"
#include "platform/log.hpp"
#include "platform/roads.hpp"
#include "ratio_report.hpp"

namespace {

constexpr int road_count = 5;

nlohmann::json road_points(int road) {
    // Bends either way and a climb of 12 m, about 600 m long.
    nlohmann::json points = nlohmann::json::array();
    for (int k = 0; k <= 14; ++k) {
        const float z = static_cast<float>(k) * 40;
        const float x = 25 * std::sin(static_cast<float>(k) * 0.9f + static_cast<float>(road));
        const float y = 6 - 6 * std::cos(static_cast<float>(k) * 0.45f);
        points.push_back({{"position", {x, y, z}}, {"width", 8}, {"bank", k % 3 == 1 ? 4 : 0}});
    }
    return points;
}

struct GeneratedAssets {
    std::filesystem::path root;
    GeneratedAssets() {
        std::random_device rd;
        root = std::filesystem::temp_directory_path() / ("tr-bench-roads-" + std::to_string(rd()));
        std::filesystem::create_directories(root / "scenes");
        nlohmann::json roads = nlohmann::json::array();
        for (int r = 0; r < road_count; ++r)
            roads.push_back({{"name", "Road" + std::to_string(r)},
                             {"transform", {{"position", {r * 150, 0, 0}}}},
                             {"components", {{{"type", "Road"}, {"fields", {{"points", road_points(r)}}}}}}});
        write("Roads", roads);

        // The same triangles as the roads build, as mesh colliders in the file.
        eng::World world;
        world.add_system(std::make_unique<eng::BulletPhysics>(world));
        auto source = std::make_shared<eng::data::JsonSceneSource>(root);
        std::vector<std::string> errors;
        auto prepared = source->prepare("Roads", errors);
        {
            eng::World::CreationBatch batch(world);
            prepared->build(world);
        }
        nlohmann::json copies = nlohmann::json::array();
        for (eng::GameObject* road : world.roots()) {
            nlohmann::json parts = nlohmann::json::array();
            for (int i = 0; i < road->transform().child_count(); ++i) {
                const eng::GameObject& part = road->transform().child(i).game_object();
                auto* collider = part.get_component<eng::RoadCollider>();
                if (!collider) continue;
                nlohmann::json vertices = nlohmann::json::array();
                for (eng::vec3 v : collider->vertices) vertices.push_back({v.x, v.y, v.z});
                parts.push_back({{"name", part.name()},
                                 {"components", {{{"type", "MeshCollider"},
                                                  {"fields", {{"walkable", collider->walkable},
                                                              {"vertices", vertices},
                                                              {"triangles", collider->triangles}}}}}}});
            }
            copies.push_back({{"name", road->name()},
                              {"transform", {{"position", {road->transform().position().x, 0, 0}}}},
                              {"children", parts}});
        }
        write("Triangles", copies);
    }
    void write(const std::string& name, const nlohmann::json& objects) const {
        nlohmann::json scene = {{"scene", name}, {"objects", objects}};
        std::ofstream(root / "scenes" / (name + ".json")) << scene.dump(1);
    }
    ~GeneratedAssets() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

GeneratedAssets& assets() {
    static GeneratedAssets a;
    return a;
}

// One load of a scene into a fresh world with physics; false with the first error when refused.
bool load_once(eng::data::JsonSceneSource& source, const char* scene, std::unique_ptr<eng::World>& world,
               std::string& error) {
    world = std::make_unique<eng::World>();
    world->add_system(std::make_unique<eng::BulletPhysics>(*world));
    std::vector<std::string> errors;
    auto prepared = source.prepare(scene, errors);
    if (!prepared) {
        error = errors.empty() ? "refused" : errors.front();
        return false;
    }
    {
        eng::World::CreationBatch batch(*world);
        prepared->build(*world);
    }
    benchmark::DoNotOptimize(world->objects().size());
    return true;
}

void forget_built_shapes() {
    eng::RoadShapeCache::clear();
    eng::MeshShapeCache::clear();
}

void load(benchmark::State& state, const char* scene) {
    auto source = std::make_shared<eng::data::JsonSceneSource>(assets().root);
    std::unique_ptr<eng::World> world;
    std::string error;
    for (auto _ : state) {
        // Every load starts cold, as the first load of a scene does.
        forget_built_shapes();
        if (!load_once(*source, scene, world, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
}

void BM_LoadFiveRoadsFromTheirTriangles(benchmark::State& state) { load(state, "Triangles"); }
BENCHMARK(BM_LoadFiveRoadsFromTheirTriangles)->Unit(benchmark::kMillisecond);

void BM_LoadFiveRoadsFromControlPoints(benchmark::State& state) { load(state, "Roads"); }
BENCHMARK(BM_LoadFiveRoadsFromControlPoints)->Unit(benchmark::kMillisecond);

// Loading the roads again in the same process (a restart, the next level of the scene) against
// loading them cold, alternately in the same run: the curves, meshes and collider trees of the
// first load are found again rather than built.
void BM_ReloadFiveRoadsAgainstColdLoad(benchmark::State& state) {
    auto source = std::make_shared<eng::data::JsonSceneSource>(assets().root);
    std::unique_ptr<eng::World> cold_world, warm_world;
    std::string error;
    bool failed = !load_once(*source, "Roads", warm_world, error);
    bench::interleaved_prepared(
        state,
        [&] {
            cold_world.reset();
            forget_built_shapes();
        },
        [&] { failed = !load_once(*source, "Roads", cold_world, error) || failed; },
        [&] { warm_world.reset(); },
        [&] { failed = !load_once(*source, "Roads", warm_world, error) || failed; });
    if (failed) state.SkipWithError(error.c_str());
}
BENCHMARK(BM_ReloadFiveRoadsAgainstColdLoad)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

int main(int argc, char** argv) {
    return bench::run_with_ratios(argc, argv,
                                  {{"BM_LoadFiveRoadsFromControlPoints", "BM_LoadFiveRoadsFromTheirTriangles", 1.0},
                                   {"BM_ReloadFiveRoadsAgainstColdLoad/iterations:30", "", 0.5}});
}
