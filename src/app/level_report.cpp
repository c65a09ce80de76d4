/*
 * Plays levels without a window and reports each one as a table row and, on request, as JSON.
 * run_level_report reads the scene list from a short-lived game, resolves the target into scene
 * and level pairs, then has report_level handle them one at a time. Each level is started twice in
 * separate games: the first is measured and then driven by the autopilot, the second is left idle.
 * Levels count from 1 here but from 0 in the game's store and in measure_level_layout. Failures
 * travel up through the `error` string, and run_level_report turns them into exit codes.
 */
#include "app/level_report.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/app.hpp"
#include "game/combat/DamageManager.hpp"
#include "game/flow/GamePlayController.hpp"
#include "platform/log.hpp"
#include "platform/store.hpp"

namespace app {

namespace {

// The heavy scene is measured by the benchmark; playing it twice here would cost more than
// every other level together.
constexpr const char* heavy_scene = "Benchmark";
// An idle level is watched for its countdown and this much more.
constexpr double idle_grace_seconds = 5;

// A data folder of its own for one run, removed after it: every run starts from a fresh one.
class ScratchFolder {
public:
    ScratchFolder() {
        std::error_code ec;
        // mkdtemp replaces the X's in place and creates the folder. If it fails, path_ stays
        // empty, which start_level tests for.
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "turret-rally-level-report-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    // The empty check keeps a failed creation from removing anything, and the error_code overload
    // reports a failed removal without throwing out of the destructor.
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the folder while the other owner still uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A level started as the benchmark starts one: seed 1, a fresh data folder, "Selected_level"
// set, then the scene loaded straight after boot.
struct LevelRun {
    // Declared before the game so that it is destroyed after it: the data folder must outlive the
    // game that uses it.
    ScratchFolder folder;
    std::unique_ptr<Game> game;
};

// Returns null with `error` set when any stage fails; the partly built run then cleans up after
// itself. `level` counts from 1.
std::unique_ptr<LevelRun> start_level(const Options& base, const std::string& scene, int level, std::string& error) {
    auto run = std::make_unique<LevelRun>();
    if (run->folder.path().empty()) {
        error = "no data folder for the level report could be made";
        return nullptr;
    }
    // Built from defaults instead of copied from `base`, so only the frame rate carries over and
    // other command-line options cannot change the measured run.
    Options options;
    options.headless = true;
    options.fps = base.fps;
    options.seed = 1;
    options.data_dir = run->folder.path();
    run->game = std::make_unique<Game>(options);
    eng::World& world = run->game->world();
    // The stored index counts from 0, so level 3 is stored as 2.
    world.store().set_int("Selected_level", level - 1);
    if (!run->game->boot()) {
        error = "the game did not boot";
        return nullptr;
    }
    world.load_scene(scene);
    world.step(0);
    // A refused scene shows only in the world's scene name, so the name is compared after the
    // zero-length step.
    if (world.scene_name() != scene) {
        error = fmt::format("scene \"{}\" was refused", scene);
        return nullptr;
    }
    return run;
}

// Uses the first object that is not destroyed and whose DamageManager is marked as the player's.
// With no such object, as after the car is gone, the result is 0.
int player_health_percent(const eng::World& world) {
    for (const auto& object : world.objects())
        if (auto* damage = object->get_component<DamageManager>(); damage && damage->player_obj && !object->destroyed()) {
            if (damage->dead()) return 0;
            // A maximum of 0 or less would break the division, so 100 stands in. The division
            // drops fractions: 45 of 120 points gives 37.
            const int full = damage->maxhp > 0 ? damage->maxhp : 100;
            return std::clamp(damage->HP * 100 / full, 0, 100);
        }
    return 0;
}

// The order decides the wording: a destroyed car is reported as "destroyed" even if the recorded
// reason is a time-out. print_level_report compares against the exact text "won", so the two must
// change together.
std::string ending(const GamePlayController& controller) {
    if (controller.outcome == GamePlayController::Outcome::playing) return "still playing";
    if (controller.outcome == GamePlayController::Outcome::completed) return "won";
    if (controller.player_car_destroyed || controller.fail_reason == FailReason::destroyed) return "destroyed";
    if (controller.fail_reason == FailReason::time_out) return "lost by time";
    if (controller.fail_reason == FailReason::failure_gate) return "lost at a failure gate";
    return "lost";
}

// Plays the started level until it ends or `limit` seconds of game time have passed.
LevelPlay play(LevelRun& run, double limit) {
    eng::World& world = run.game->world();
    const double started = world.game_time();
    const GamePlayController* controller = nullptr;
    while (world.game_time() - started < limit) {
        run.game->step_headless();
        // Read again after every step, so the outcome tested is that of the controller current at
        // that moment.
        controller = GamePlayController::gm.get();
        if (controller && controller->outcome != GamePlayController::Outcome::playing) break;
    }
    LevelPlay result;
    result.seconds = world.game_time() - started;
    result.health_percent = player_health_percent(world);
    if (controller) result.outcome = ending(*controller);
    // A completed level reports the controller's own run time in place of the time elapsed since
    // play began.
    if (controller && controller->outcome == GamePlayController::Outcome::completed) result.seconds = controller->run_seconds;
    return result;
}

// The layout is measured before the autopilot starts, while the level is still as loaded. Any
// failure drops the whole row.
std::optional<LevelReportRow> report_level(const Options& options, const std::string& scene, int level,
                                           std::string& error) {
    auto driven = start_level(options, scene, level, error);
    if (!driven) return std::nullopt;
    LevelReportRow row;
    row.scene = scene;
    row.level = level;
    auto layout = measure_level_layout(driven->game->world(), level - 1, error);
    if (!layout) return std::nullopt;
    row.layout = *layout;
    // Both runs share this limit: a 90 second countdown gives 95 seconds, and a level without a
    // countdown gets 5.
    const double limit = layout->countdown_seconds + idle_grace_seconds;
    if (!Game::start_autopilot(driven->game->world())) {
        error = "the autopilot cannot start in this build";
        return std::nullopt;
    }
    row.autopilot = play(*driven, limit);
    // Ends the first game and removes its folder before the second starts. play reads the
    // controller through the static `gm`, which two living games would share.
    driven.reset();
    auto idle = start_level(options, scene, level, error);
    if (!idle) return std::nullopt;
    row.idle = play(*idle, limit);
    return row;
}

// The levels of `scene`, from a load of it (0 for a scene that is no gameplay scene); nullopt
// with `error` when the scene cannot be loaded.
std::optional<int> levels_of(const Options& options, const std::string& scene, std::string& error) {
    // Level 1 is only a selection to load the scene with; the count comes from the scene's
    // controller.
    auto run = start_level(options, scene, 1, error);
    if (!run) return std::nullopt;
    return level_count(run->game->world());
}

std::string corner_list(const std::vector<RouteCorner>& corners) {
    std::vector<std::string> each;
    for (const auto& c : corners) each.push_back(fmt::format("{:.0f}d r{:.0f}", c.degrees, c.radius));
    // Corners of 90 degrees at 12 m and 45 degrees at 30 m give "2: 90d r12, 45d r30".
    return corners.empty() ? "0" : fmt::format("{}: {}", corners.size(), fmt::join(each, ", "));
}

// The precision is itself a format argument: 412.6 with 0 decimals gives "413m". A missing value
// gives "-".
std::string optional_metres(const std::optional<float>& metres, int decimals = 1) {
    return metres ? fmt::format("{:.{}f}m", *metres, decimals) : std::string("-");
}

nlohmann::json play_json(const LevelPlay& play) {
    return {{"outcome", play.outcome}, {"seconds", play.seconds}, {"health_percent", play.health_percent}};
}

// Missing optional lengths are written as null, so every key is present for each level.
nlohmann::json layout_json(const LevelLayout& l) {
    nlohmann::json corners = nlohmann::json::array();
    for (const auto& c : l.corners) corners.push_back({{"degrees", c.degrees}, {"radius", c.radius}});
    return {{"route_length", l.route_length},
            {"road_length", l.road_length ? nlohmann::json(*l.road_length) : nlohmann::json()},
            {"turning_degrees", l.turning},
            {"corners", corners},
            {"max_grade", l.max_grade},
            {"checkpoint_climb", l.checkpoint_climb},
            {"checkpoints", l.checkpoints},
            {"enemies", l.enemies},
            {"kill_target", l.kill_target},
            {"countdown_seconds", l.countdown_seconds},
            {"off_centreline", l.off_centreline ? nlohmann::json(*l.off_centreline) : nlohmann::json()},
            {"enemy_hit_points", l.enemy_hit_points},
            {"failure_gates", l.failure_gates},
            {"ramps", l.ramps},
            {"jumps", l.jumps},
            {"goal", l.goal}};
}

// Every level the target names, as (scene, level) pairs; false with `error` for a level the
// scene does not have or a scene without levels.
bool levels_named(const Options& options, const LevelReportTarget& target, const std::vector<std::string>& scenes,
                  std::vector<std::pair<std::string, int>>& out, std::string& error) {
    const bool everything = target.scene.empty();
    for (const auto& scene : scenes) {
        // An empty target takes every scene but the heavy one; naming the heavy scene explicitly
        // still reports it.
        if (everything ? scene == heavy_scene : scene != target.scene) continue;
        const auto loaded = levels_of(options, scene, error);
        if (!loaded) {
            error = fmt::format("--level-report: {}", error);
            return false;
        }
        const int count = *loaded;
        // Only a scene asked for by name must have levels. In a full report, a scene with none
        // adds no pairs and is passed over.
        if (!everything && count == 0) {
            error = fmt::format("--level-report {}: scene \"{}\" has no levels", target.scene, scene);
            return false;
        }
        if (target.level && *target.level > count) {
            error = fmt::format("--level-report {}:{}: scene \"{}\" has levels 1 to {}", scene, *target.level, scene, count);
            return false;
        }
        for (int level = 1; level <= count; ++level)
            if (!target.level || *target.level == level) out.emplace_back(scene, level);
    }
    return true;
}

}  // namespace

// Empty text yields a target with no scene and no level, which stands for everything. "Desert:3"
// gives scene "Desert" and level 3, and "Desert" alone leaves the level unset. The upper bound of
// the level is checked later, in levels_named, once the scene has been loaded.
std::optional<LevelReportTarget> parse_level_report_target(const std::string& text,
                                                           const std::vector<std::string>& scenes, std::string& error) {
    LevelReportTarget target;
    if (text.empty()) return target;
    const auto colon = text.find(':');
    target.scene = text.substr(0, colon);
    if (colon != std::string::npos) {
        const std::string_view number = std::string_view(text).substr(colon + 1);
        int level = 0;
        auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), level);
        // Comparing `end` with the end of the text refuses "3x"; an empty or overflowing number is
        // refused through `ec`.
        if (ec != std::errc{} || end != number.data() + number.size() || level < 1) {
            error = fmt::format("--level-report {}: the level after the colon is a number from 1", text);
            return std::nullopt;
        }
        target.level = level;
    }
    if (std::find(scenes.begin(), scenes.end(), target.scene) == scenes.end()) {
        error = fmt::format("--level-report {}: there is no scene \"{}\" in the build list ({})", text, target.scene,
                            fmt::join(scenes, ", "));
        return std::nullopt;
    }
    return target;
}

void print_level_report(const std::vector<LevelReportRow>& rows, std::ostream& out) {
    // These widths pair with those of the row format below. A column whose unit is written in the
    // row format is one wider here, as 7 against 6 plus "m" for the route.
    out << fmt::format("{:<8} {:>3} {:>7} {:>6} {:>6} {:<28} {:>6} {:>6} {:>3} {:>4} {:>5} {:>6} {:>8} {:>5} {:<14} {:>6}\n",
                       "scene", "lvl", "route", "road", "turn", "corners >= 30d (radius m)", "grade", "cp dh", "cps", "enem",
                       "kills", "clock", "auto s", "hp%", "idle", "off cl");
    for (const auto& r : rows) {
        const auto& l = r.layout;
        // A win shows its time in seconds; any other ending shows its wording in the same column.
        const std::string autopilot = r.autopilot.outcome == "won" ? fmt::format("{:.1f}", r.autopilot.seconds)
                                                                   : r.autopilot.outcome;
        // Grade is held as a ratio, so 0.125 prints as 12.5%. The health column belongs to the
        // autopilot run.
        out << fmt::format("{:<8} {:>3} {:>6.0f}m {:>6} {:>5.0f}d {:<28} {:>5.1f}% {:>5.1f}m {:>3} {:>4} {:>5} {:>5}s {:>8} {:>5} "
                           "{:<14} {:>6}\n",
                           r.scene, r.level, l.route_length, optional_metres(l.road_length, 0), l.turning, corner_list(l.corners), 100 * l.max_grade,
                           l.checkpoint_climb, l.checkpoints, l.enemies, l.kill_target, l.countdown_seconds, autopilot,
                           r.autopilot.health_percent, r.idle.outcome, optional_metres(l.off_centreline));
    }
}

nlohmann::json level_report_json(const std::vector<LevelReportRow>& rows) {
    nlohmann::json levels = nlohmann::json::array();
    for (const auto& r : rows)
        levels.push_back({{"scene", r.scene},
                          {"level", r.level},
                          {"layout", layout_json(r.layout)},
                          {"autopilot", play_json(r.autopilot)},
                          {"idle", play_json(r.idle)}});
    return {{"levels", levels}};
}

// Returns 0 on success, 2 when the target cannot be resolved, and 1 when a level fails to run or
// the JSON cannot be written.
int run_level_report(const Options& options) {
    eng::Log::set_echo(false);
    std::string error;
    std::vector<std::string> scenes;
    {
        // The inner block ends the probe game and removes its folder before any level starts; only
        // the scene names are kept.
        ScratchFolder folder;
        Options probe;
        probe.headless = true;
        probe.data_dir = folder.path();
        Game game(probe);
        scenes = game.world().build_list();
    }
    auto target = parse_level_report_target(options.level_report_target, scenes, error);
    std::vector<std::pair<std::string, int>> levels;
    if (!target || !levels_named(options, *target, scenes, levels, error)) {
        std::cerr << error << '\n';
        return 2;
    }
    std::vector<LevelReportRow> rows;
    for (const auto& [scene, level] : levels) {
        auto row = report_level(options, scene, level, error);
        if (!row) {
            // One failed level ends the report before the table is printed, so rows already
            // gathered are not shown.
            std::cerr << fmt::format("--level-report {}:{}: {}\n", scene, level, error);
            return 1;
        }
        rows.push_back(std::move(*row));
    }
    print_level_report(rows, std::cout);
    if (options.level_report_json) {
        std::ofstream file(*options.level_report_json);
        file << level_report_json(rows).dump(2) << '\n';
        // A file that did not open leaves the stream in a failed state, so this check covers that
        // too. The table has already been printed by then.
        if (!file) {
            std::cerr << fmt::format("--level-report-json: {} cannot be written\n", options.level_report_json->string());
            return 1;
        }
    }
    return 0;
}

}  // namespace app
