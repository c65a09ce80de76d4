#pragma once
// The turret-rally executable without main(): options, boot, the frame loop, the state dump.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/world.hpp"

namespace app {

struct Options {
    bool headless = false;
    std::string gl_profile;          // "gl" or "gles"; empty: the player's settings say
    std::filesystem::path data_dir;  // empty: the default data directory
    int fps = 60;
    std::optional<std::uint64_t> seed;
    std::optional<double> run_for;   // real seconds of simulated frames, then exit 0
    std::optional<std::filesystem::path> dump_state;
    std::optional<std::filesystem::path> script;
    bool check_assets = false;
    std::optional<std::filesystem::path> record;  // write a recording of this run there
    std::optional<std::filesystem::path> replay;  // replay that recording headless instead
    std::optional<std::filesystem::path> bake_navmeshes;  // refresh the shipped navigation meshes there
    bool autopilot = false;          // the autopilot drives the player's car in every level
    bool benchmark = false;          // play one level with the autopilot and report frame times
    std::string benchmark_level;     // "Scene" or "Scene:N"; empty: the heaviest level
    std::optional<std::filesystem::path> benchmark_csv;  // default: benchmark-frames.csv
    bool level_report = false;       // measure and play levels, print a row for each
    std::string level_report_target; // "Scene" or "Scene:N"; empty: every gameplay scene
    std::optional<std::filesystem::path> level_report_json;  // the report as JSON too
};

// Parses the command line. Returns an exit code to stop with (0 after --help, 2 for bad
// options, with the message printed), or nullopt to go on.
std::optional<int> parse_options(int argc, char** argv, Options& options);

// The world with its store, backends, build list and scene source, ready for its first frame.
class Game {
public:
    explicit Game(const Options& options);
    ~Game();
    eng::World& world() { return *world_; }
    // The seed of this run's random numbers: the one asked for, or the one drawn at launch.
    std::uint64_t seed() const { return seed_; }
    const Options& options() const { return options_; }
    // Loads build index 0 and checks that it can be created; false (with the messages logged)
    // when the first scene is refused.
    bool boot();
    // One frame at the run's fixed frame rate.
    void step_headless() { world_->step(1.0 / options_.fps); }
    bool write_dump(const std::filesystem::path& file, std::string& error) const;
    // Puts the autopilot (a keep-alive object) into the world; false when this build has none.
    static bool start_autopilot(eng::World& world);

private:
    Options options_;
    std::uint64_t seed_ = 0;
    std::unique_ptr<eng::World> world_;
};

// The assets folder: TR_ASSETS_DIR, else ./assets, else the source tree's.
std::filesystem::path find_assets_dir();

int run(const Options& options);

}  // namespace app
