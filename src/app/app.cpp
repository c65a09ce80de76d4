#include "app/app.hpp"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <cmath>
#include <random>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

#include "app/asset_check.hpp"
#include "app/scenario_runner.hpp"
#include "app/window/window_entry.hpp"
#include "engine/input/input_system.hpp"
#include "platform/assets.hpp"
#include "platform/class_state.hpp"
#include "platform/log.hpp"
#include "platform/random.hpp"
#include "platform/store.hpp"
#include "platform/user_settings.hpp"

namespace app {

namespace {
constexpr const char* app_name = "turret-rally";
constexpr const char* store_file_name = "prefs.sqlite3";
}  // namespace

std::optional<int> parse_options(int argc, char** argv, Options& options) {
    CLI::App cli{"Turret Rally: drive an armed car whose turrets find, aim at and shoot enemies."};
    std::string data_dir, dump_state, script;
    double run_for = -1;
    std::uint64_t seed = 0;
    cli.add_flag("--headless", options.headless, "run without a window or sound device, at a fixed frame rate");
    cli.add_option("--data-dir", data_dir, "where the saved game, analytics and screenshots live");
    cli.add_option("--fps", options.fps, "frame rate of a headless run (default 60)")->check(CLI::Range(1, 1000));
    auto* seed_opt = cli.add_option("--seed", seed, "seed of the random numbers, for repeatable runs");
    auto* run_opt = cli.add_option("--run-for", run_for, "run this many real seconds of frames, then exit")
                        ->check(CLI::NonNegativeNumber);
    cli.add_option("--dump-state", dump_state, "write the state dump to this file at exit");
    cli.add_option("--script", script, "run a scenario script (with --headless)");
    cli.add_flag("--check-assets", options.check_assets, "load and validate every scene and template, then exit");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int code = cli.exit(e);
        return code == 0 ? 0 : 2;
    }
    if (!data_dir.empty()) options.data_dir = data_dir;
    if (!dump_state.empty()) options.dump_state = dump_state;
    if (!script.empty()) options.script = script;
    if (options.script && !options.headless) {
        std::cerr << "--script runs a scenario headless: add --headless\n";
        return 2;
    }
    if (*seed_opt) options.seed = seed;
    if (*run_opt) options.run_for = run_for;
    return std::nullopt;
}

std::filesystem::path find_assets_dir() {
    if (const char* env = std::getenv("TR_ASSETS_DIR"); env && *env) return env;
    if (std::filesystem::is_directory("assets")) return std::filesystem::absolute("assets");
    return std::filesystem::path(TR_SOURCE_DIR) / "assets";
}

Game::Game(const Options& options) : options_(options) {
    eng::ClassState::reset_all();
    eng::Assets::set_root(find_assets_dir());
    eng::random::seed(options.seed.value_or(static_cast<std::uint64_t>(std::random_device{}())));
    world_ = std::make_unique<eng::World>();

    std::filesystem::path dir = options.data_dir.empty() ? eng::default_data_dir(app_name) : options.data_dir;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) eng::Log::error(fmt::format("data directory {} cannot be created: {}", dir.string(), ec.message()));
    world_->set_data_dir(dir);
    world_->set_store(eng::open_sqlite_store(dir / store_file_name));
    eng::user_settings(*world_);  // read at boot, so a bad file is reported at once

    eng::SystemOptions system_options;
    system_options.headless = options.headless;
    eng::SystemFactories::install_all(*world_, system_options);

    install_scene_files(*world_, eng::Assets::root());
}

Game::~Game() = default;

bool Game::boot() {
    if (world_->build_list().empty()) {
        eng::Log::error("the build list is empty: there is no scene to open");
        return false;
    }
    world_->load_scene(0);
    world_->step(0);  // the first frame applies the load
    if (world_->scene_index() != 0) {
        eng::Log::error(fmt::format("the first scene \"{}\" could not be opened", world_->build_list()[0]));
        return false;
    }
    return true;
}

bool Game::write_dump(const std::filesystem::path& file, std::string& error) const {
    std::ofstream out(file);
    if (!out) {
        error = fmt::format("cannot write the state dump to {}", file.string());
        return false;
    }
    out << world_->dump_state().dump(2) << '\n';
    if (!out) {
        error = fmt::format("writing the state dump to {} failed", file.string());
        return false;
    }
    return true;
}

namespace {
// The scenario verbs for keys, mouse and wheel go to the same input feed the window uses.
ScriptInput script_input(eng::World& world) {
    ScriptInput input;
    auto* feed = world.system<eng::InputSystem>();
    if (!feed) return input;
    input.key = [feed](const std::string& key, bool down) {
        if (down)
            feed->key_down(key);
        else
            feed->key_up(key);
    };
    input.mouse = [feed](float dx, float dy) { feed->mouse_move(dx, dy); };
    input.scroll = [feed](float delta) { feed->scroll(delta); };
    return input;
}
}  // namespace

int run(const Options& options) {
    eng::Log::set_echo(true);
    if (options.check_assets) return check_assets(find_assets_dir(), std::cout);
    Game game(options);
    if (!game.boot()) return 2;
    eng::World& world = game.world();

    if (!options.headless) return window::run(game, options);
    int script_code = 0;
    if (options.script) script_code = ScenarioRunner(world, options.fps, script_input(world)).run_file(*options.script, std::cerr);
    // --run-for counts real seconds of frames at the fixed rate, so runs repeat exactly.
    long long frames = options.run_for ? std::llround(*options.run_for * options.fps) : -1;
    for (long long f = 1; !options.script && (frames < 0 || f < frames); ++f) {
        if (world.quit_requested()) break;
        game.step_headless();
    }

    if (options.dump_state) {
        std::string error;
        if (!game.write_dump(*options.dump_state, error)) {
            std::cerr << error << '\n';
            return 1;
        }
    }
    return script_code;
}

}  // namespace app
