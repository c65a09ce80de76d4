// Loading a scene file of 5,000 objects with components (read, checked, built) against
// nlohmann-json parsing the same file alone, in the same run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "engine/data/json_scene_source.hpp"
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

void BM_LoadScene5000(benchmark::State& state) {
    auto source = std::make_shared<eng::data::JsonSceneSource>(assets().root);
    for (auto _ : state) {
        auto world = std::make_unique<eng::World>();
        std::vector<std::string> errors;
        auto prepared = source->prepare("Big", errors);
        if (!prepared) {
            state.SkipWithError(errors.empty() ? "refused" : errors.front().c_str());
            break;
        }
        {
            // The batch closes with this block, before the timer is paused, so any work done at
            // its end counts as loading.
            eng::World::CreationBatch batch(*world);
            prepared->build(*world);
        }
        benchmark::DoNotOptimize(world->objects().size());
        // Tearing down the 5,000 objects is not part of loading, so it is left untimed.
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadScene5000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // These strings must equal the registered benchmark names. Setting Iterations or MinTime on
    // either one would add a suffix to its name.
    return bench::run_with_ratios(argc, argv, {{"BM_LoadScene5000", "BM_ParseSceneJsonOnly", 3.0}});
}
