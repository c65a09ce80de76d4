// Loading a scene file of 5,000 objects with components (read, checked, built) against
// nlohmann-json parsing the same file alone, in the same run, and loading it again through the
// same source (checked and built, the unchanged file not read again) against that first load. And opening each shop of the
// game's own assets (read from the working folder's assets, or TR_ASSETS_DIR) with one scene
// source kept between opens, as the game keeps it: read, checked against the rest of the build
// list, built; its median time against a budget of 5 ms, the menu's open time beside it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "engine/data/json_scene_source.hpp"
#include "platform/assets.hpp"
#include "platform/log.hpp"
#include "ratio_report.hpp"

namespace {

constexpr int object_count = 5000;

// The random number in the directory name keeps runs on one machine from writing over each other's
// scene. The directory lives as long as this object.
struct GeneratedAssets {
    std::filesystem::path root;
    GeneratedAssets() {
        std::random_device rd;
        root = std::filesystem::temp_directory_path() / ("tr-bench-scene-" + std::to_string(rd()));
        std::filesystem::create_directories(root / "scenes");
        nlohmann::json objects = nlohmann::json::array();
        for (int i = 0; i < object_count; ++i) {
            nlohmann::json components = nlohmann::json::array();
            components.push_back({{"type", "RectTransform"},
                                  {"fields", {{"anchor", {0.5, 0.5}}, {"position", {i % 97, i % 53}}, {"size", {120, 40}}}}});
            components.push_back(
                {{"type", "Text"}, {"fields", {{"text", "Label " + std::to_string(i)}, {"font_size", 12 + i % 8}, {"color", {1, 0.5, 0.25, 1}}}}});
            // Each button's click binding names the object before it, so "o1" points at "#o0" and
            // object 0 gets no button. That makes 5,000 * 2 + 4,999 = 14,999 components in the
            // file.
            if (i > 0) {
                nlohmann::json binding = {{"set_active", "#o" + std::to_string(i - 1)}, {"value", true}};
                nlohmann::json fields = {{"interactable", i % 2 == 0}, {"on_click", nlohmann::json::array({binding})}};
                components.push_back({{"type", "Button"}, {"fields", fields}});
            }
            nlohmann::json object = {{"id", "o" + std::to_string(i)},
                                     {"name", "Object" + std::to_string(i)},
                                     {"tag", i % 5 == 0 ? "Enemy" : "Untagged"},
                                     {"transform", {{"position", {i, 0, -i}}, {"rotation_euler", {0, i % 360, 0}}}},
                                     {"components", components}};
            objects.push_back(object);
        }
        nlohmann::json scene = {{"scene", "Big"}, {"objects", objects}};
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before a benchmark can open it.
        std::ofstream(root / "scenes" / "Big.json") << scene.dump(1);
    }
    ~GeneratedAssets() {
        // With an error code, a failed removal is ignored instead of throwing out of a destructor.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

// Built on the first call and then shared, so both benchmarks read the same file. Each calls it
// before its timed loop, which keeps generation out of the figures.
GeneratedAssets& assets() {
    static GeneratedAssets a;
    return a;
}

void BM_ParseSceneJsonOnly(benchmark::State& state) {
    auto file = assets().root / "scenes" / "Big.json";
    for (auto _ : state) {
        // The file is reopened and read in every iteration because the load it is compared with
        // starts from the file too.
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        auto j = nlohmann::json::parse(text.str());
        benchmark::DoNotOptimize(j);
    }
}
BENCHMARK(BM_ParseSceneJsonOnly)->Unit(benchmark::kMillisecond);

// Loads the scene through `source` into a fresh world; in the timed loop the world is let go
// outside the timing.
void load_big(benchmark::State& state, eng::data::JsonSceneSource& source, bool timed = true) {
    auto world = std::make_unique<eng::World>();
    std::vector<std::string> errors;
    auto prepared = source.prepare("Big", errors);
    if (!prepared) {
        state.SkipWithError(errors.empty() ? "refused" : errors.front().c_str());
        return;
    }
    {
        eng::World::CreationBatch batch(*world);
        prepared->build(*world);
    }
    benchmark::DoNotOptimize(world->objects().size());
    if (!timed) return;
    state.PauseTiming();
    world.reset();
    state.ResumeTiming();
}

// A source of its own each time, so every load reads and parses the file.
void BM_LoadScene5000(benchmark::State& state) {
    for (auto _ : state) {
        auto source = std::make_shared<eng::data::JsonSceneSource>(assets().root);
        load_big(state, *source);
    }
}
BENCHMARK(BM_LoadScene5000)->Unit(benchmark::kMillisecond);

// One source kept between loads, as the game keeps it: a restart reads the unchanged file no more.
void BM_ReloadScene5000(benchmark::State& state) {
    auto source = std::make_shared<eng::data::JsonSceneSource>(assets().root);
    load_big(state, *source, false);
    for (auto _ : state) load_big(state, *source);
}
BENCHMARK(BM_ReloadScene5000)->Unit(benchmark::kMillisecond);

constexpr double shop_budget_ms = 5;

// Opens one scene of the game's assets through `source` into a fresh world; false when refused.
bool open_scene(eng::data::JsonSceneSource& source, const char* name, std::string& error) {
    eng::World world;
    source.set_world(&world);
    std::vector<std::string> errors;
    auto prepared = source.prepare(name, errors);
    if (!prepared) {
        error = errors.empty() ? std::string(name) + " was refused" : errors.front();
        source.set_world(nullptr);
        return false;
    }
    {
        eng::World::CreationBatch batch(world);
        prepared->build(world);
    }
    benchmark::DoNotOptimize(world.objects().size());
    source.set_world(nullptr);
    return true;
}

void BM_OpenShop(benchmark::State& state, const char* shop) {
    auto source = std::make_shared<eng::data::JsonSceneSource>(eng::Assets::root());
    std::string error;
    // The first open of a run reads what later opens reuse; the budget is for every open after.
    if (!open_scene(*source, shop, error) || !open_scene(*source, "MainMenu", error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    bool ok = true;
    bench::interleaved(
        state, [&] { ok = open_scene(*source, "MainMenu", error) && ok; }, [&] { ok = open_scene(*source, shop, error) && ok; });
    if (!ok) {
        state.SkipWithError(error.c_str());
        return;
    }
    const double shop_ms = state.counters["measured_us"] / 1000, menu_ms = state.counters["baseline_us"] / 1000;
    std::printf("%s opens in %.2f ms (budget %.0f ms), MainMenu in %.2f ms\n", shop, shop_ms, shop_budget_ms, menu_ms);
    // The report's ratio here is the open time over its budget.
    state.counters["ratio"] = shop_ms / shop_budget_ms;
}
BENCHMARK_CAPTURE(BM_OpenShop, CarShop, "CarShop")->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK_CAPTURE(BM_OpenShop, GunShop, "GunShop")->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

int main(int argc, char** argv) {
    return bench::run_with_ratios(argc, argv,
                                  {{"BM_LoadScene5000", "BM_ParseSceneJsonOnly", 3.0},
                                   {"BM_ReloadScene5000", "BM_LoadScene5000", 0.9},
                                   {"BM_OpenShop/CarShop/iterations:40", "", 1.0},
                                   {"BM_OpenShop/GunShop/iterations:40", "", 1.0}});
}
