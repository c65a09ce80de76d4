/*
 * Turns the command line into an Options, builds a Game from it and runs it to an exit code.
 * parse_options either gives a code to end with or lets the program go on to run, which hands over
 * to one special mode or plays an ordinary game. A Game's constructor prepares the world, its data
 * folder and its systems; boot must then open the first scene before frames are stepped. A replay
 * takes the same path through a Game of its own, with the seed and saved game of the recording.
 */
#include "app/app.hpp"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <charconv>
#include <cmath>
#include <random>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

#include "app/asset_check.hpp"
#include "app/benchmark_mode.hpp"
#include "app/command_table.hpp"
#include "app/level_report.hpp"
#include "app/navmesh_prebake.hpp"
#include "app/recording.hpp"
#include "app/scenario_runner.hpp"
#include "app/window/window_entry.hpp"
#include "engine/ads/local_ads.hpp"
#include "engine/input/input_system.hpp"
#include "platform/assets.hpp"
#include "platform/class_state.hpp"
#include "platform/log.hpp"
#include "platform/random.hpp"
#include "platform/settings.hpp"
#include "platform/store.hpp"
#include "platform/user_settings.hpp"

namespace app {

namespace {
constexpr const char* app_name = "turret-rally";
constexpr const char* store_file_name = "prefs.sqlite3";
}  // namespace

// Returns the exit code to end with, or nullopt when the caller should go on with the filled
// options. Text values land in locals first and an empty one counts as not given, so the optional
// fields are set only for what was asked. The order matters: script, record, seed and run_for must
// be settled before the --replay block tests them.
std::optional<int> parse_options(int argc, char** argv, Options& options) {
    CLI::App cli{"Turret Rally: drive an armed car whose turrets find, aim at and shoot enemies."};
    std::string data_dir, dump_state, script, record, replay, bake_navmeshes, benchmark_csv, level_report_json;
    double run_for = -1;
    std::uint64_t seed = 0;
    cli.add_flag("--headless", options.headless, "run without a window or sound device, at a fixed frame rate");
    cli.add_option("--gl-profile", options.gl_profile,
                   "the OpenGL the window asks for: gl (desktop OpenGL 3.3 core) or gles (OpenGL ES 3.0); "
                   "default: settings.json's gl_profile, else gl")
        ->check(CLI::IsMember({"gl", "gles"}));
    cli.add_option("--data-dir", data_dir, "where the saved game, analytics and screenshots live");
    cli.add_option("--fps", options.fps, "frame rate of a headless run (default 60)")->check(CLI::Range(1, 1000));
    // Zero is a valid seed, so the value cannot show whether the option was given. The returned
    // pointer can: it tests true once the option was on the command line. run_opt is kept for the
    // same reason, as --run-for 0 is allowed.
    auto* seed_opt = cli.add_option("--seed", seed, "seed of the random numbers, for repeatable runs");
    auto* run_opt = cli.add_option("--run-for", run_for, "run this many real seconds of frames, then exit")
                        ->check(CLI::NonNegativeNumber);
    cli.add_option("--dump-state", dump_state, "write the state dump to this file at exit");
    cli.add_option("--script", script, "run a scenario script (with --headless)");
    bool help_scenario = false;
    cli.add_flag("--help-scenario", help_scenario, "list the scenario script verbs and the recording lines, then exit");
    cli.add_flag("--check-assets", options.check_assets, "load and validate every scene and template, then exit");
    cli.add_option("--record", record, "write a recording of this run (seed, saved game, every input) to this file");
    cli.add_option("--replay", replay, "replay a recording headless in a fresh data folder, then exit");
    cli.add_flag("--autopilot", options.autopilot, "the autopilot drives the car through every level, as a player would");
    // expected(0, 1) lets the option stand without a value, so an empty benchmark_level does not
    // mean that no benchmark was asked for; bench_opt is tested for that below.
    auto* bench_opt = cli.add_option("--benchmark", options.benchmark_level,
                                     "play a level (SCENE or SCENE:N) with the autopilot from a fixed seed and report "
                                     "its frame times; without a level, the heaviest one")
                          ->expected(0, 1);
    cli.add_option("--benchmark-csv", benchmark_csv, "where --benchmark writes its per-frame times (default benchmark-frames.csv)");
    auto* report_opt = cli.add_option("--level-report", options.level_report_target,
                                      "measure each level (SCENE or SCENE:N; without one, every gameplay scene's) and "
                                      "play it with the autopilot and with no input, one row per level")
                           ->expected(0, 1);
    cli.add_option("--level-report-json", level_report_json, "write the level report as JSON to this file too");
    cli.add_option("--bake-navmeshes", bake_navmeshes,
                   "bake the navigation mesh of every scene into this folder (the build does it for assets/navmesh)");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 throws for --help as well as for bad input. exit prints the fitting text and gives
        // 0 for help, which is kept; its various error numbers all become 2, the code used here
        // for a refused command line.
        int code = cli.exit(e);
        return code == 0 ? 0 : 2;
    }
    if (help_scenario) {
        commands().print_reference(std::cout);
        return 0;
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
    if (!record.empty()) options.record = record;
    if (!bake_navmeshes.empty()) options.bake_navmeshes = bake_navmeshes;
    if (*bench_opt) {
        options.benchmark = true;
        if (options.script || options.replay || options.record) {
            std::cerr << "--benchmark plays a level by itself: --script, --record and --replay cannot go with it\n";
            return 2;
        }
    }
    if (!benchmark_csv.empty()) options.benchmark_csv = benchmark_csv;
    // Naming a JSON file is enough to ask for the report, even without --level-report.
    if (*report_opt || !level_report_json.empty()) {
        options.level_report = true;
        if (!level_report_json.empty()) options.level_report_json = level_report_json;
        if (options.benchmark || options.script || options.replay || options.record) {
            std::cerr << "--level-report plays the levels by itself: --benchmark, --script, --record and --replay cannot "
                         "go with it\n";
            return 2;
        }
    }
    if (!replay.empty()) {
        // The recording fixes the seed, the saved game and the length of every frame.
        for (auto [given, name] : {std::pair{options.script.has_value(), "--script"},
                                   std::pair{options.record.has_value(), "--record"},
                                   std::pair{options.seed.has_value(), "--seed"},
                                   std::pair{options.run_for.has_value(), "--run-for"},
                                   std::pair{options.check_assets, "--check-assets"}})
            if (given) {
                // Stops at the first clash in the order of the list: with both --seed and --record
                // given, only --record is named.
                std::cerr << "--replay takes the run from the recording: " << name << " cannot go with it\n";
                return 2;
            }
        options.replay = replay;
        // --replay implies --headless, so the user need not give both.
        options.headless = true;
    }
    return std::nullopt;
}

namespace {
// A count of records to keep, from the settings: a whole number from 1 up, else the default with
// an error naming the file and the key.
std::size_t kept_setting(std::string_view key, std::size_t fallback) {
    const auto text = eng::settings().find(key);
    if (!text) return fallback;
    constexpr std::size_t most = 10'000'000;
    std::size_t value = 0;
    // from_chars takes no leading space and, for an unsigned type, no minus sign, and it stops at
    // the first character that is not a digit. Comparing end with the end of the text therefore
    // refuses "12x", which would otherwise pass as 12. "0" parses but fails the lower bound, and a
    // number too large for size_t comes back as a failure.
    const auto [end, failure] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (failure != std::errc() || end != text->data() + text->size() || value < 1 || value > most) {
        eng::Log::error(fmt::format("{}: key \"{}\": expected a whole number from 1 to {}, got \"{}\"; keeping {}",
                                    eng::settings().origin(), key, most, *text, fallback));
        return fallback;
    }
    return value;
}
}  // namespace

// The first match wins: a non-empty TR_ASSETS_DIR, taken as it stands without a check that it
// exists, then an assets folder in the working directory, then the one in the source tree. The
// second is made absolute so that it still holds if the working directory changes later.
std::filesystem::path find_assets_dir() {
    if (const char* env = std::getenv("TR_ASSETS_DIR"); env && *env) return env;
    if (std::filesystem::is_directory("assets")) return std::filesystem::absolute("assets");
    return std::filesystem::path(TR_SOURCE_DIR) / "assets";
}

Game::Game(const Options& options) : options_(options) {
    eng::ClassState::reset_all();
    eng::Assets::set_root(find_assets_dir());
    // A given seed is used as it is; otherwise one is drawn and kept in seed_, so that run can
    // hand it to the recorder and the run can be repeated. The generator is seeded before the
    // world exists, so nothing built in the world can draw numbers ahead of the seed.
    seed_ = options.seed.value_or(static_cast<std::uint64_t>(std::random_device{}()));
    eng::random::seed(seed_);
    world_ = std::make_unique<eng::World>();

    std::filesystem::path dir = options.data_dir.empty() ? eng::default_data_dir(app_name) : options.data_dir;
    std::error_code ec;
    // The store's file lies in this folder, so the folder has to be made before the store is
    // opened. A failure is logged and construction goes on.
    std::filesystem::create_directories(dir, ec);
    if (ec) eng::Log::error(fmt::format("data directory {} cannot be created: {}", dir.string(), ec.message()));
    world_->set_data_dir(dir);
    world_->set_store(eng::open_sqlite_store(dir / store_file_name));
    eng::user_settings(*world_);  // read at boot, so a bad file is reported at once

    eng::SystemOptions system_options;
    system_options.headless = options.headless;
    eng::SystemFactories::install_all(*world_, system_options);
    // The log and the ad record keep their newest entries only, so a long session stays flat.
    eng::Log::set_kept_lines(kept_setting("log_lines_kept", eng::Log::default_kept_lines));
    if (auto* ads = world_->system<eng::ads::LocalAdsSystem>())
        ads->ledger().set_kept(kept_setting("ad_record_kept", eng::ads::AdLedger::default_kept));

    install_scene_files(*world_, eng::Assets::root());
}

Game::~Game() = default;

// Opens scene 0 and runs the first frame. On failure it logs the reason and returns false, which
// run and replay_in turn into exit code 2. The empty list is refused first because the code below
// needs an entry at index 0.
bool Game::boot() {
    if (world_->build_list().empty()) {
        eng::Log::error("the build list is empty: there is no scene to open");
        return false;
    }
    world_->load_scene(0);
    world_->step(0);  // the first frame applies the load
    // load_scene gives no result that is looked at here, so success is read from the world after
    // the step: any index other than 0 means the first scene did not become the current one.
    if (world_->scene_index() != 0) {
        eng::Log::error(fmt::format("the first scene \"{}\" could not be opened", world_->build_list()[0]));
        return false;
    }
    return true;
}

// The component is asked for by name, so a build without it gives null rather than a compile
// error. The object just made is then destroyed, so a failed start leaves no stray "Autopilot"
// object in the world.
bool Game::start_autopilot(eng::World& world) {
    auto& pilot = world.create_object("Autopilot");
    if (!pilot.add_component("Autopilot")) {
        world.destroy(pilot);
        return false;
    }
    world.keep_alive(pilot);
    return true;
}

// Replaces what the file held. The parent folder must exist, as ofstream does not create it. error
// is written only when the result is false.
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

// Also true when no dump was asked for, so a caller can treat false as a failed write and nothing
// else.
bool write_dump_if_asked(const Game& game, const Options& options) {
    if (!options.dump_state) return true;
    std::string error;
    if (game.write_dump(*options.dump_state, error)) return true;
    std::cerr << error << '\n';
    return false;
}

// A replay must never touch the player's saved game: it runs in a folder of its own, made for
// it and removed after, or in an empty one that the caller names.
std::optional<std::filesystem::path> replay_data_dir(const Options& options, bool& made, std::string& error) {
    std::error_code ec;
    if (!options.data_dir.empty()) {
        // A named folder that does not exist yet is accepted, and the Game constructor creates it.
        // With an error code, is_empty returns false on failure, so a folder whose contents cannot
        // be read is refused like a full one.
        if (std::filesystem::exists(options.data_dir, ec) && !std::filesystem::is_empty(options.data_dir, ec)) {
            error = fmt::format("--replay needs an empty --data-dir: {} holds files, perhaps a saved game",
                                options.data_dir.string());
            return std::nullopt;
        }
        return options.data_dir;
    }
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "turret-rally-replay-XXXXXX").string();
    // mkdtemp writes the chosen letters over the six X's in place, which is why pattern is a
    // mutable string and holds the real folder name afterwards.
    if (!::mkdtemp(pattern.data())) {
        error = fmt::format("no folder for the replay could be made under {}", std::filesystem::temp_directory_path(ec).string());
        return std::nullopt;
    }
    // Tells run_replay that the folder is its own to delete; it stays false for a folder the user
    // named, which is never removed.
    made = true;
    return std::filesystem::path(pattern);
}

// Scenario verbs that change the world past the player's input (saved values written, operations
// called, cars moved by hand) are not in a recording: say so, since its replay will differ.
void warn_of_unrecorded_verbs(const std::filesystem::path& script) {
    std::ifstream in(script);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos) continue;
        // For "  dump out.txt" start is 2 and the next blank is at 6, so the verb is the 4
        // characters "dump". When the verb ends the line, find_first_of gives npos, the count
        // becomes huge and substr takes the rest of the line.
        std::string verb = line.substr(start, line.find_first_of(" \t", start) - start);
        const Command* command = commands().find(Language::script, verb);
        // A verb missing from the command table gives null and is passed over; this function only
        // warns and does not judge the script.
        if (command && command->beyond_input)
            std::cerr << fmt::format("{}:{}: \"{}\" is not player input, so the recording does not hold it and its "
                                     "replay will differ from this run\n",
                                     script.string(), number, verb);
    }
}

// Must run before boot, whose first frame may already read saved values. An entry that is not an
// int is taken to be a string; std::get would throw for anything else.
void restore_saved_game(eng::World& world, const Recording& recording) {
    for (const auto& entry : recording.saved_game) {
        if (const int* i = std::get_if<int>(&entry.value))
            world.store().set_int(entry.key, *i);
        else
            world.store().set_string(entry.key, std::get<std::string>(entry.value));
    }
}

// Feeds a frame's events as the player did; false, said on stderr, when the replay has left the
// recorded run (a widget gone or not pressable).
bool feed_events(eng::World& world, const std::vector<Recording::Event>& events, CausedPressFilter* caused_presses,
                 const std::filesystem::path& file) {
    std::string error;
    for (const auto& event : events) {
        if (caused_presses && caused_presses->skips(event.text)) continue;
        if (!apply_recorded_event(world, event.text, error)) {
            std::cerr << fmt::format("{}:{}: the replay left the recorded run: {}\n", file.string(), event.line, error);
            return false;
        }
    }
    // Called once per frame after all its events, including a frame with none, so the filter can
    // follow the frame borders. It is not reached when an event fails, since the replay stops
    // there.
    if (caused_presses) caused_presses->frame_fed();
    return true;
}

// The recorded run in a fresh game: saved game, boot, then each frame's events and its step.
int replay_in(Game& game, const Recording& recording, const Options& options) {
    eng::World& world = game.world();
    restore_saved_game(world, recording);
    auto caused_presses = CausedPressFilter::attach(world, recording);
    // boot runs its own first frame here, just as in run, where the recorder is attached only
    // after boot. The recorded frames therefore begin after it in both.
    if (!game.boot()) return 2;
    int code = 0;
    for (const auto& frame : recording.frames) {
        // Events go in before the step, so the frame that follows sees them. On a failure the
        // remaining frames are dropped, but the state dump below is still written and shows the
        // world where the replay stopped.
        if (!feed_events(world, frame.events, caused_presses.get(), *options.replay)) {
            code = 1;
            break;
        }
        world.step(frame.seconds);
    }
    // These events have no step after them; they are fed so that the dump reflects them too.
    if (code == 0 && !feed_events(world, recording.after_last_frame, caused_presses.get(), *options.replay)) code = 1;
    // An unfinished recording is only remarked on: its whole frames were replayed, so the exit
    // code stays 0.
    if (!recording.complete && code == 0)
        std::cerr << fmt::format("{}: the recorded run ended without closing (a crash?): replayed its {} whole frames\n",
                                 options.replay->string(), recording.frames.size());
    if (!write_dump_if_asked(game, options)) code = 1;
    return code;
}

int run_replay(const Options& options) {
    std::string error;
    auto recording = read_recording(*options.replay, error);
    if (!recording) {
        std::cerr << error << '\n';
        return 2;
    }
    bool made_dir = false;
    auto dir = replay_data_dir(options, made_dir, error);
    if (!dir) {
        std::cerr << error << '\n';
        return 2;
    }
    // Only the seed and data folder come from the replay's side; replay_in gets the caller's
    // options, which still name the recording and the dump file.
    Options run_options = options;
    run_options.seed = recording->seed;
    run_options.data_dir = *dir;
    int code = 0;
    {
        // The inner block destroys the Game, and with it the world whose store lies in the folder,
        // before that folder is removed.
        Game game(run_options);
        code = replay_in(game, *recording, options);
    }
    // The folder made for the replay goes, however the replay ended (a refused first scene too).
    std::error_code ec;
    if (made_dir) std::filesystem::remove_all(*dir, ec);
    return code;
}

}  // namespace

int run(const Options& options) {
    eng::Log::set_echo(true);
    // The modes are tried in this order and the first one asked for is the only one that runs:
    // --bake-navmeshes together with --benchmark just bakes. Each returns before the ordinary Game
    // below is built.
    if (options.check_assets) return check_assets(find_assets_dir(), std::cout);
    if (options.replay) return run_replay(options);
    if (options.bake_navmeshes) return prebake_navmeshes(*options.bake_navmeshes, std::cout, std::cerr);
    if (options.benchmark) return run_benchmark(options);
    if (options.level_report) return run_level_report(options);
    Game game(options);
    eng::World& world = game.world();
    // The saved game as it was at launch, for a recording: a replay starts from the same one.
    const auto saved_game = world.store().entries();
    if (!game.boot()) return 2;
    if (options.autopilot && !Game::start_autopilot(world)) {
        std::cerr << "--autopilot: this build has no autopilot\n";
        return 2;
    }

    // A windowed run always keeps a recording of the last run, so a bug seen in play can be
    // replayed; F12 keeps a copy of it.
    std::optional<std::filesystem::path> record_file = options.record;
    // Without --record, a headless run keeps no recording, while a windowed one overwrites or
    // creates this default.
    if (!record_file && !options.headless) record_file = world.data_dir() / "recordings" / "last-run.txt";
    RunRecorder* recorder = nullptr;
    if (record_file) {
        std::string error;
        recorder = RunRecorder::attach(world, *record_file, game.seed(), saved_game, error);
        // A recording the user asked for by name is a condition of the run, so failing to start it
        // ends with 2. The default one is a convenience, so its failure is only reported and
        // recorder stays null, which the later calls check for.
        if (!recorder && options.record) {
            std::cerr << error << '\n';
            return 2;
        }
        if (!recorder) std::cerr << error << ": this run is not recorded\n";
        if (recorder && options.script) warn_of_unrecorded_verbs(*options.script);
    }

    int code = 0;
    if (!options.headless) {
        code = window::run(game, options);
        if (recorder) recorder->finish();
        return code;
    }
    // A script decides its own length: once it has run, the loop below is skipped, whatever
    // --run-for says.
    if (options.script) code = ScenarioRunner(world, options.fps, ScriptInput::of(world)).run_file(*options.script, std::cerr);
    // --run-for counts real seconds of frames at the fixed rate, so runs repeat exactly.
    long long frames = options.run_for ? std::llround(*options.run_for * options.fps) : -1;
    // f starts at 1 because boot has already run one frame. With --run-for 2 at 60 frames a
    // second, frames is 120 and the loop adds 119 steps. A value of -1 means no limit, so the loop
    // goes on until the world asks to quit.
    for (long long f = 1; !options.script && (frames < 0 || f < frames); ++f) {
        if (world.quit_requested()) break;
        game.step_headless();
    }
    if (recorder) recorder->finish();
    // Comes after the recorder is finished, so a failed dump does not cost the recording; its code
    // 1 replaces the script's.
    if (!write_dump_if_asked(game, options)) return 1;
    return code;
}

}  // namespace app
