#pragma once
// The level report: for each level of the gameplay scenes, what its route is like (length,
// turning, bends, climb), what it holds (checkpoints, enemies, kill target, countdown) and how it
// plays, once driven by the autopilot and once left alone. Printed as a table and, for checks
// that hold levels to their rules, written as JSON.
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/route_geometry.hpp"

namespace eng {
class World;
}

namespace app {

struct Options;

// "Scene" (its every level) or "Scene:N"; an empty text is every gameplay scene.
struct LevelReportTarget {
    std::string scene;
    std::optional<int> level;
};
// Nullopt with `error` when the text names no scene of the build list or no level number.
std::optional<LevelReportTarget> parse_level_report_target(const std::string& text,
                                                           const std::vector<std::string>& scenes, std::string& error);

// What a level's scene data says about it, read once its scene is loaded.
struct LevelLayout {
    float route_length = 0;   // start point through the checkpoints in chain order
    std::optional<float> road_length;  // along the level's road from the start to the finish
    float turning = 0;        // degrees, summed over the bends of the route
    std::vector<RouteCorner> corners;  // the bends of 30 degrees or more
    float max_grade = 0;      // rise over ground distance, over 50 m or more
    float checkpoint_climb = 0;  // highest checkpoint minus lowest
    int checkpoints = 0;
    int enemies = 0;          // placed "Enemy"-tagged objects and spawn gates
    int enemy_hit_points = 0;  // of the enemies placed in the level (gates' ones come later)
    int failure_gates = 0;    // `checkpoint1` triggers under the level
    int kill_target = 0;
    int countdown_seconds = 0;
    int ramps = 0;            // ramps and jumps on the level's road
    int jumps = 0;            // of those, the ones with a gap to fly
    std::string goal;         // the goal line the HUD shows for the level
    // The largest distance in the ground plane of a checkpoint from its road's centre line, when
    // the level has a road.
    std::optional<float> off_centreline;
};

// How a level ended when played: "won", "lost by time", "destroyed", "lost at a failure gate",
// "lost" or "still playing", with the game time it took and the health left.
struct LevelPlay {
    std::string outcome = "still playing";
    double seconds = 0;
    int health_percent = 0;
};

struct LevelReportRow {
    std::string scene;
    int level = 1;
    LevelLayout layout;
    LevelPlay autopilot;
    LevelPlay idle;
};

// The layout of level `index` (from 0) of the loaded scene; nullopt with `error` when the scene
// has no level controller or no such level.
std::optional<LevelLayout> measure_level_layout(const eng::World& world, int index, std::string& error);
// Levels the loaded scene holds (0 when it is no gameplay scene).
int level_count(const eng::World& world);

void print_level_report(const std::vector<LevelReportRow>& rows, std::ostream& out);
nlohmann::json level_report_json(const std::vector<LevelReportRow>& rows);

// The report over the levels `options` names; its exit status (2 for a bad target).
int run_level_report(const Options& options);

}  // namespace app
