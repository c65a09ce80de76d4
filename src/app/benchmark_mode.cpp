/*
 * Plays one level under the autopilot and turns the cost of its frames into a CSV and a text
 * summary. The run resolves the level against the build list, boots the game, times the scene
 * load, then feeds frames to a BenchmarkReport from either the headless loop or the window's
 * hooks. One lambda records frames for both runners and decides when the level has ended, so they
 * share the same stopping rule. The report keeps raw samples in frame order and computes its
 * statistics only when it is written, after the last frame.
 */
#include "app/benchmark_mode.hpp"

#include <fmt/format.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iostream>

#include "app/allocation_count.hpp"
#include "app/app.hpp"
#include "app/window/window_entry.hpp"
#include "engine/nav/nav_system.hpp"
#include "platform/log.hpp"
#include "platform/store.hpp"

namespace app {

namespace {

// The scene that holds the most cars, turrets and bodies, when the game ships it.
constexpr const char* heavy_scene = "Benchmark";
// One frame at 60 per second, about 16.67 ms. Twice this value is the 33.3 ms limit, so both
// shares in the summary follow from this constant.
constexpr double budget_ms = 1000.0 / 60.0;
// Game time after which a level that has not ended is measured as it stands.
constexpr double longest_run_seconds = 180;
// Frames measured after the level ended (its panel up, time frozen), so the report shows the
// result screen too without measuring idle frames for long.
constexpr int frames_after_end = 60;

double percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    auto index = static_cast<std::size_t>(std::ceil(p * static_cast<double>(sorted.size()))) ;
    // Ranks count from 1 and indexes from 0. Rank 0 is kept at index 0 because subtracting 1 from
    // an unsigned zero would wrap around.
    return sorted[std::min(sorted.size() - 1, index == 0 ? 0 : index - 1)];
}

}  // namespace

// "Mode1:3" gives scene Mode1 and level 3, and "Mode1" alone keeps the default level 1. The number
// is checked before the scene, so a text wrong in both ways is reported for its number.
std::optional<BenchmarkLevel> parse_benchmark_level(const std::string& text, const std::vector<std::string>& scenes,
                                                    std::string& error) {
    BenchmarkLevel level;
    auto colon = text.find(':');
    // Without a colon `colon` is npos, and substr then takes the whole text as the scene name.
    level.scene = text.substr(0, colon);
    if (colon != std::string::npos) {
        std::string_view number(text);
        number.remove_prefix(colon + 1);
        auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), level.level);
        // Parsing must consume everything after the colon: "Mode1:3x" stops early and "Mode1:" has
        // no digits, so both are refused. Levels above 1000 are refused as well.
        if (ec != std::errc{} || end != number.data() + number.size() || level.level < 1 || level.level > 1000) {
            error = fmt::format("--benchmark {}: the level after the colon is a number from 1", text);
            return std::nullopt;
        }
    }
    if (std::find(scenes.begin(), scenes.end(), level.scene) == scenes.end()) {
        error = fmt::format("--benchmark {}: there is no scene \"{}\" in the build list ({})", text, level.scene,
                            fmt::join(scenes, ", "));
        return std::nullopt;
    }
    return level;
}

// The fallback name is not looked up in `scenes`; run_benchmark finds out whether the scene exists
// by comparing the world's scene name after the load.
BenchmarkLevel default_benchmark_level(const std::vector<std::string>& scenes) {
    if (std::find(scenes.begin(), scenes.end(), heavy_scene) != scenes.end()) return {heavy_scene, 1};
    return {"Mode1", 1};
}

// Takes its own copy because it sorts, and the caller's samples must stay in frame order for the
// CSV. The report also passes allocation counts through here; the "ms" fields then hold plain
// counts and the two shares mean nothing.
FrameSummary summarize_frames(std::vector<double> frame_ms) {
    FrameSummary s;
    s.frames = frame_ms.size();
    if (frame_ms.empty()) return s;
    std::sort(frame_ms.begin(), frame_ms.end());
    double total = 0;
    std::size_t over_16 = 0, over_33 = 0;
    for (double ms : frame_ms) {
        total += ms;
        // Strictly greater, so a frame that takes exactly the budget is within it. A 40 ms frame
        // counts in both totals.
        over_16 += ms > budget_ms ? 1 : 0;
        over_33 += ms > 2 * budget_ms ? 1 : 0;
    }
    s.mean_ms = total / static_cast<double>(frame_ms.size());
    s.p50_ms = percentile(frame_ms, 0.50);
    s.p95_ms = percentile(frame_ms, 0.95);
    s.p99_ms = percentile(frame_ms, 0.99);
    s.max_ms = frame_ms.back();
    s.share_over_16 = static_cast<double>(over_16) / static_cast<double>(frame_ms.size());
    s.share_over_33 = static_cast<double>(over_33) / static_cast<double>(frame_ms.size());
    return s;
}

// Only differences between two readings on the same thread are meaningful. Work done by other
// threads during a frame is not included.
double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// This is a high-water mark for the whole process: it never falls, and it includes boot and scene
// load as well as the measured frames.
double peak_memory_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// The CSV goes first, and when it fails nothing is printed and no summary file is made. The cpu_ms
// column appears only when processor times were collected, and it is read by the same index as the
// wall times, so there must be one per frame.
bool BenchmarkReport::write(const std::filesystem::path& csv, std::ostream& out, std::string& error) const {
    std::ofstream frames(csv);
    const bool cpu = !cpu_ms_.empty();
    frames << (cpu ? "frame,ms,cpu_ms\n" : "frame,ms\n");
    for (std::size_t i = 0; i < frame_ms_.size(); ++i) {
        frames << i + 1 << ',' << fmt::format("{:.4f}", frame_ms_[i]);
        if (cpu) frames << ',' << fmt::format("{:.4f}", cpu_ms_[i]);
        frames << '\n';
    }
    // A failed open leaves the stream in the same failed state as a failed write, so this one test
    // after the loop covers both.
    if (!frames) {
        error = fmt::format("the frame times cannot be written to {}", csv.string());
        return false;
    }
    const FrameSummary s = summarize_frames(frame_ms_);
    std::string cpu_line;
    if (!cpu_ms_.empty()) {
        const FrameSummary c = summarize_frames(cpu_ms_);
        cpu_line = fmt::format("  frame cpu ms      mean {:.3f}  p50 {:.3f}  p95 {:.3f}  p99 {:.3f}  max {:.3f}\n", c.mean_ms,
                               c.p50_ms, c.p95_ms, c.p99_ms, c.max_ms);
    }
    std::string allocation_line = "  allocations       not counted in this build\n";
    if (!allocations_.empty()) {
        // Converted to double so that summarize_frames can be reused for counts.
        std::vector<double> per_frame(allocations_.begin(), allocations_.end());
        // The second half: the level under way, its first spawns and caches behind it.
        std::vector<double> later(per_frame.begin() + static_cast<std::ptrdiff_t>(per_frame.size() / 2), per_frame.end());
        const FrameSummary a = summarize_frames(per_frame), l = summarize_frames(later);
        std::string settled = fmt::format("; none past the first {:.0f} s", settled_seconds);
        // Unset when no counted frame lay past the settling time, as in a run of 10 seconds or
        // less; the line then keeps the "none past" wording.
        if (settled_from_) {
            const FrameSummary after = summarize_frames(std::vector<double>(
                per_frame.begin() + static_cast<std::ptrdiff_t>(*settled_from_), per_frame.end()));
            settled = fmt::format("; after the first {:.0f} s mean {:.2f}  max {:.0f}", settled_seconds,
                                  after.mean_ms, after.max_ms);
        }
        allocation_line = fmt::format(
            "  allocations       per frame mean {:.1f}  p50 {:.0f}  p99 {:.0f}  max {:.0f}; second half mean "
            "{:.1f}{}\n",
            a.mean_ms, a.p50_ms, a.p99_ms, a.max_ms, l.mean_ms, settled);
    }
    std::string summary = fmt::format(
        "benchmark {}:{} ({})\n"
        "  frames            {}\n"
        "  frame time ms     mean {:.3f}  p50 {:.3f}  p95 {:.3f}  p99 {:.3f}  max {:.3f}\n"
        "{}"
        "  over 16.7 ms      {:.2f}% of frames (steady: below 1%)\n"
        "  over 33.3 ms      {:.3f}% of frames (steady: below 0.1%)\n"
        "  steady            {}\n"
        "{}"
        "  peak memory       {:.1f} MB\n"
        "  scene load        {:.1f} ms, of which navigation mesh {:.1f} ms ({})\n"
        "  renderer          {}\n"
        "  level             {}\n"
        "  frame times       {}\n",
        level_.scene, level_.level, mode_, s.frames, s.mean_ms, s.p50_ms, s.p95_ms, s.p99_ms, s.max_ms, cpu_line,
        100 * s.share_over_16, 100 * s.share_over_33, s.steady() ? "yes" : "no", allocation_line, peak_memory_mb(),
        scene_load_seconds_ * 1000, navmesh_seconds_ * 1000, navmesh_baked_ ? "baked" : "read, not baked", renderer_,
        outcome_, csv.string());
    out << summary;
    // The summary sits beside the CSV: benchmark-frames.csv gives benchmark-frames.summary.txt.
    auto summary_file = csv;
    summary_file.replace_extension(".summary.txt");
    std::ofstream(summary_file) << summary;
    return true;
}

// Returns 2 when the run cannot be set up, 1 when the report or the state dump cannot be written,
// and otherwise 0 or the window's own nonzero code. The order of the steps matters: the level
// choice is stored before boot, the load is timed before the autopilot starts, and only then are
// frames measured.
int run_benchmark(const Options& options) {
    using clock = std::chrono::steady_clock;
    // A benchmark never plays on the player's saved game: it gets a folder of its own.
    Options run_options = options;
    // A fixed seed when none is asked for, so that repeated runs draw the same random numbers and
    // can be compared.
    run_options.seed = options.seed.value_or(1);
    bool made_dir = false;
    std::error_code ec;
    if (run_options.data_dir.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "turret-rally-benchmark-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so `pattern` holds the real folder name
        // afterwards.
        if (!::mkdtemp(pattern.data())) {
            std::cerr << "no folder for the benchmark could be made\n";
            return 2;
        }
        run_options.data_dir = pattern;
        made_dir = true;
    }
    // Removes the folder made for the run on every way out, the refusals included.
    struct RemoveAfter {
        std::filesystem::path dir;
        ~RemoveAfter() {
            std::error_code ignored;
            if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
        }
    } remove_after{made_dir ? run_options.data_dir : std::filesystem::path()};
    int code = 0;
    {
        // Declared after remove_after and inside its own block, so the game is destroyed before
        // its data folder is removed, on the early returns too.
        Game game(run_options);
        eng::World& world = game.world();
        std::string error;
        const auto& scenes = world.build_list();
        // The choice has to wait for the Game, because the build list it is checked against
        // belongs to the world.
        auto level = options.benchmark_level.empty() ? std::optional(default_benchmark_level(scenes))
                                                     : parse_benchmark_level(options.benchmark_level, scenes, error);
        if (!level) {
            std::cerr << error << '\n';
            return 2;
        }
        eng::Log::set_echo(false);
        // The command line counts levels from 1 and the store from 0, so "Mode1:3" is stored as 2.
        world.store().set_int("Selected_level", level->level - 1);
        if (!game.boot()) return 2;

        world.load_scene(level->scene);
        // The clock starts after load_scene because the request is carried out by the next step.
        // That step passes 0 seconds, so no game time goes by while the load is timed.
        auto load_started = clock::now();
        world.step(0);  // applies the load: creates the scene and reads or bakes its mesh
        double load_seconds = std::chrono::duration<double>(clock::now() - load_started).count();
        // A refused load shows only in the scene name, which then differs from the one requested.
        if (world.scene_name() != level->scene) {
            std::cerr << fmt::format("--benchmark: scene \"{}\" was refused\n", level->scene);
            return 2;
        }
        BenchmarkReport report(*level, options.headless ? fmt::format("headless, {} fps", options.fps)
                                                        : std::string("windowed, uncapped"));
        auto* nav = eng::NavSystem::find(world);
        report.set_scene_load(load_seconds, nav ? nav->last_rebuild_seconds() : 0, nav && nav->bake_count() > 0);
        if (!Game::start_autopilot(world)) {
            std::cerr << "--benchmark: the autopilot cannot start in this build\n";
            return 2;
        }

        const double limit = options.run_for.value_or(longest_run_seconds);
        // Counts consecutive frames with time stopped, not a total.
        int frozen_frames = 0;
        // One measured frame; false once the run is over: the result panel has frozen the level
        // for a few frames (so the report shows the result screen too, without idling long).
        std::uint64_t allocations_before = AllocationCount::now();
        double played_seconds = 0;  // game played, at the frame rate asked for (headless) or as run
        // Both runners go through here, which keeps frame times and allocation counts in step. The
        // window passes no processor time, so its report has no cpu column.
        auto measured = [&](double seconds, std::optional<double> cpu) {
            // Read first, so the report's own bookkeeping is not counted as the frame's.
            const std::uint64_t allocations = AllocationCount::now() - allocations_before;
            if (cpu)
                report.frame(seconds, *cpu);
            else
                report.frame(seconds);
            if (AllocationCount::counting) report.frame_allocations(allocations, played_seconds);
            // Taken again after the report's vectors may have grown, so that growth is not charged
            // to the next frame.
            allocations_before = AllocationCount::now();
            // Any frame with time running resets the count, so a short freeze does not end the
            // run; it takes 60 frozen frames in a row.
            frozen_frames = world.time_scale() == 0 ? frozen_frames + 1 : 0;
            return frozen_frames < frames_after_end && !world.quit_requested();
        };
        if (options.headless) {
            // The limit is game time here, not wall time: 180 seconds at 60 fps is 10800 frames,
            // however fast they are computed.
            const long long max_frames = std::llround(limit * options.fps);
            for (long long f = 0; f < max_frames; ++f) {
                // Time at the end of this frame. At 60 fps the 600th frame ends at exactly 10 s
                // and still counts as settling; the 601st is the first one past it.
                played_seconds = static_cast<double>(f + 1) / options.fps;
                allocations_before = AllocationCount::now();
                auto started = clock::now();
                const double cpu_started = thread_cpu_seconds();
                game.step_headless();
                const double cpu = thread_cpu_seconds() - cpu_started;
                // The elapsed time is computed before `measured` is entered, so recording a frame
                // does not add to its cost.
                if (!measured(std::chrono::duration<double>(clock::now() - started).count(), cpu)) break;
            }
        } else {
            // The window's own loop, with the cap lifted: the frames come as fast as the renderer
            // draws them, and each one's real cost is measured.
            window::RunHooks hooks;
            hooks.uncapped = true;
            hooks.opened = [&report](const std::string& renderer) { report.set_renderer(renderer); };
            double played = 0;
            hooks.frame_done = [&](double seconds) {
                played += seconds;
                played_seconds = played;
                // `measured` comes first so that the frame that reaches the limit is still
                // recorded.
                return measured(seconds, std::nullopt) && played < limit;
            };
            Options window_options = run_options;
            // Both options are handled here instead: frame_done enforces the time limit, and the
            // dump is written after the report.
            window_options.run_for.reset();
            window_options.dump_state.reset();
            int window_code = window::run(game, window_options, hooks);
            if (window_code != 0) return window_code;
        }
        // One frozen frame at the end is enough for "ended", so a level that finishes just before
        // the limit is still reported that way.
        report.set_outcome(frozen_frames > 0 ? "ended (time frozen under its result panel)"
                                             : fmt::format("still playing after {:.0f} s", limit));
        auto csv = options.benchmark_csv.value_or(std::filesystem::path("benchmark-frames.csv"));
        if (!report.write(csv, std::cout, error)) {
            std::cerr << error << '\n';
            code = 1;
        }
        // Tried even when the report failed, so one failure does not cost the other output.
        if (options.dump_state && !game.write_dump(*options.dump_state, error)) {
            std::cerr << error << '\n';
            code = 1;
        }
    }
    return code;
}

}  // namespace app
