// Placing every mesh renderer of the heavy level ("Benchmark", its AI cars under way and its
// autopilot driving) where it is drawn this frame, between its body's last two physics steps,
// against placing them where the last step left them, in the same run: what the window's
// renderer pays each frame for smooth motion.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/app.hpp"
#include "platform/drawn_pose.hpp"
#include "platform/log.hpp"
#include "platform/store.hpp"
#include "platform/visuals.hpp"
#include "ratio_report.hpp"

namespace {

struct HeavyLevel {
    std::filesystem::path data;
    std::unique_ptr<app::Game> game;
    std::vector<const eng::Transform*> renderers;

    HeavyLevel() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tr-bench-drawn-XXXXXX").string();
        if (::mkdtemp(pattern.data())) data = pattern;
        app::Options options;
        options.headless = true;
        options.seed = 1;
        options.data_dir = data;
        eng::Log::set_echo(false);
        game = std::make_unique<app::Game>(options);
        eng::World& world = game->world();
        world.store().set_int("Selected_level", 0);
        if (!game->boot()) return;
        world.load_scene("Benchmark");
        world.step(0);
        app::Game::start_autopilot(world);
        // Under way, and stopped between two steps, as a frame at 60 fps mostly is.
        for (int f = 0; f < 5 * 60 + 1; ++f) game->step_headless();
        for (eng::MeshRenderer* r : world.find_objects_of_type<eng::MeshRenderer>()) renderers.push_back(&r->transform());
    }
    ~HeavyLevel() {
        game.reset();
        std::error_code ignored;
        if (!data.empty()) std::filesystem::remove_all(data, ignored);
    }
};

HeavyLevel& level() {
    static HeavyLevel made;
    return made;
}

void BM_PlaceRenderersAsDrawn(benchmark::State& state) {
    HeavyLevel& heavy = level();
    if (heavy.renderers.empty()) {
        state.SkipWithError("the heavy level did not load");
        return;
    }
    const eng::DrawnPoses& drawn = eng::DrawnPoses::of(heavy.game->world());
    auto at_last_step = [&] {
        for (const eng::Transform* t : heavy.renderers) benchmark::DoNotOptimize(t->local_to_world());
    };
    auto as_drawn = [&] {
        for (const eng::Transform* t : heavy.renderers) benchmark::DoNotOptimize(drawn.local_to_world(*t));
    };
    bench::interleaved(state, at_last_step, as_drawn);
    state.counters["renderers"] = static_cast<double>(heavy.renderers.size());
}
BENCHMARK(BM_PlaceRenderersAsDrawn)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::run_with_ratios(argc, argv, {{"BM_PlaceRenderersAsDrawn", "", 1.4}});
}
