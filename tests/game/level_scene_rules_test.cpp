// The gameplay scene rules, through the real scene loader on scene files written for the test.
#include <gtest/gtest.h>

#include "engine/data/json_scene_source.hpp"
#include "platform/assets.hpp"
#include "support/scratch_dir.hpp"

namespace {

// Borrows its strings. Cases built from std::string locals need those locals to outlive the
// expect_cases call.
struct LevelRuleCase {
    const char* name;
    const char* objects;  // the scene's "objects" array
    const char* problem;  // "" when the scene must load
};

// A piece of an object list, not a whole scene: it has no trailing comma, so whatever is appended
// starts with one. It holds two levels, which makes two the length the timer and kill tables need.
// Its two companions and missing Enemy_AI are accepted as long as no ins_enemy is in the scene.
const char* const controller_with_two_levels = R"(
  { "id": "l0", "name": "L0", "active": false }, { "id": "l1", "name": "L1", "active": false },
  { "id": "s0", "name": "S0" }, { "id": "s1", "name": "S1" },
  { "id": "panel", "name": "Panel", "active": false },
  { "id": "gc", "name": "Controller", "components": [ { "type": "GamePlayController", "fields": {
      "Levels": ["#l0", "#l1"], "player_positions": ["#s0", "#s1"], "player_cars": ["@Car"],
      "Companion_Ai": ["@Car", "@Car"], "level_complete": "#panel", "level_fail": "#panel",
      "Minimap": "#panel" } } ] },
  { "id": "ads", "name": "AdLayer", "components": [ { "type": "admobads" }, { "type": "placementads" },
      { "type": "showads" } ] })";

std::string scene_text(const std::string& objects) {
    return R"({ "scene": "Level", "objects": [)" + objects + "] }";
}

// Adds a timer with two entries in each table, one per level. The result loads without a problem,
// so the spawn trigger cases can build on it and add just their own fault.
std::string complete_text() {
    return std::string(controller_with_two_levels) + R"(,
      { "id": "t", "name": "Timer", "components": [ { "type": "Text" }, { "type": "leveltimer", "fields": {
          "time_given_min": [1, 2], "time_given_Sec": [0, 30] } } ] })";
}

// Each case's scene is prepared by the real loader; a case with a problem must be refused naming it.
template <std::size_t N>
void expect_cases(const LevelRuleCase (&cases)[N]) {
    for (const auto& c : cases) {
        // A new directory per case, so no file written for one case can be read by the next.
        test_support::ScratchDir dir("tr-level-rules");
        std::filesystem::create_directories(dir / "scenes");
        std::filesystem::create_directories(dir / "templates");
        test_support::write_file(dir / "scenes" / "Level.json", scene_text(c.objects));
        // The template that "@Car" in the scene texts refers to; the references would not resolve
        // without it.
        test_support::write_file(dir / "templates" / "Car.json",
                                 R"({ "template": "Car", "object": { "name": "Car", "tag": "player" } })");
        auto source = std::make_shared<eng::data::JsonSceneSource>(dir.path());
        std::vector<std::string> errors;
        auto prepared = source->prepare("Level", errors);
        // The loader may report several problems for one scene, so they are joined and a case
        // looks for its own message anywhere among them.
        std::string all;
        for (auto& e : errors) all += e + "\n";
        if (*c.problem == 0) {
            EXPECT_NE(prepared, nullptr) << c.name << ":\n" << all;
        } else {
            EXPECT_EQ(prepared, nullptr) << c.name;
            EXPECT_NE(all.find(c.problem), std::string::npos) << c.name << ":\n" << all;
        }
    }
}

TEST(LevelSceneRules, TablesAndTheControllerAreChecked) {
    // One entry in each time table against two levels, so a lookup for level 1 would run past the
    // end.
    const std::string timer_short = std::string(controller_with_two_levels) + R"(,
      { "id": "t", "name": "Timer", "components": [ { "type": "Text" }, { "type": "leveltimer", "fields": {
          "time_given_min": [1], "time_given_Sec": [0] } } ] })";
    const std::string kills_short = std::string(controller_with_two_levels) + R"(,
      { "id": "k", "name": "Kills", "components": [ { "type": "gp_manager", "fields": {
          "Enemies_Lenght": [3], "Envs": ["#panel", "#panel", "#panel", "#panel"] } } ] })";
    // The target table has its two entries here, which leaves the missing label as the problem to
    // be found.
    const std::string kills_unlabelled = std::string(controller_with_two_levels) + R"(,
      { "id": "k", "name": "Kills", "components": [ { "type": "gp_manager", "fields": {
          "Enemies_Lenght": [3, 3], "Envs": ["#panel", "#panel", "#panel", "#panel"] } } ] })";
    const std::string complete = complete_text();
    // Stands alone without a leading comma, since no controller text comes before it.
    const std::string orphan_timer = R"(
      { "id": "t", "name": "Timer", "components": [ { "type": "Text" }, { "type": "leveltimer", "fields": {
          "time_given_min": [1], "time_given_Sec": [0] } } ] })";
    // The music reference must be an audio source, not any object.
    const std::string music_not_a_source = std::string(controller_with_two_levels) + R"(,
      { "id": "m", "name": "Music", "components": [ { "type": "GamePlayController", "fields": {
          "play_mode": true, "Play_Music": "#panel" } } ] })";
    // Spawn triggers rotate through three enemies and companions.
    const std::string spawn_trigger = R"(,
      { "id": "spawn", "name": "Spawn", "components": [ { "type": "BoxCollider", "fields": { "is_trigger": true } },
          { "type": "ins_enemy" } ] })";
    // Built on the complete scene, so the trigger's need for three companions and three enemies is
    // what remains unmet.
    const std::string two_companions_and_a_trigger = complete_text() + spawn_trigger;
    std::string three_each_and_a_trigger = two_companions_and_a_trigger;
    // The search text has to match the controller text above to the letter. If that line is
    // reworded, find returns npos and replace throws std::out_of_range instead of testing
    // anything.
    three_each_and_a_trigger.replace(three_each_and_a_trigger.find(R"("Companion_Ai": ["@Car", "@Car"])"),
                                     std::string(R"("Companion_Ai": ["@Car", "@Car"])").size(),
                                     R"("Companion_Ai": ["@Car", "@Car", "@Car"], "Enemy_AI": ["@Car", "@Car", "@Car"])");
    // The first two cases share one scene and expect different messages from it, so the loader has
    // to go on after the first problem it finds. The c_str pointers stay valid because the strings
    // live to the end of the test.
    const LevelRuleCase cases[] = {
        {"spawn trigger with two companions", two_companions_and_a_trigger.c_str(),
         "GamePlayController on \"Controller\": Companion_Ai holds 2 entries; the ins_enemy rotation needs 3"},
        {"spawn trigger with no enemies", two_companions_and_a_trigger.c_str(), "Enemy_AI holds 0 entries"},
        {"spawn trigger with three of each", three_each_and_a_trigger.c_str(), ""},
        {"timer table too short", timer_short.c_str(), "leveltimer time_given_min has 1 entries for the level controller's 2 levels"},
        {"kill table too short", kills_short.c_str(), "gp_manager Enemies_Lenght has 1 entries for the level controller's 2 levels"},
        {"kill objective without its counter label", kills_unlabelled.c_str(), "counter_player label is not set"},
        {"countdown without controller", orphan_timer.c_str(), "no GamePlayController is in the scene"},
        {"music source is an object without one", music_not_a_source.c_str(),
         "fields/Play_Music: object \"panel\" has no AudioSource component"},
        {"complete scene", complete.c_str(), ""},
    };
    expect_cases(cases);
}

// A road 8 m wide running 70 m north from z -10, then bending east; its start points and spawn
// gate are moved about to land the companions on it, beside it, or beyond the bend.
std::string road_level(const char* start0, const char* start1, const char* gate) {
    // The arguments are JSON arrays pasted in as text. Three companions and three enemies are
    // listed because the gate's ins_enemy needs them, so a refusal can come from the placement
    // alone.
    return std::string(R"(
  { "id": "road", "name": "Road", "components": [ { "type": "Road", "fields": { "points": [
      { "position": [0, 0, -10] }, { "position": [0, 0, 20] }, { "position": [0, 0, 50] },
      { "position": [0, 0, 60] }, { "position": [30, 0, 85] }, { "position": [90, 0, 85] } ] } } ] },
  { "id": "l0", "name": "L0", "active": false }, { "id": "l1", "name": "L1", "active": false },
  { "id": "s0", "name": "S0", "transform": { "position": )") + start0 + R"( } },
  { "id": "s1", "name": "S1", "transform": { "position": )" + start1 + R"( } },
  { "id": "panel", "name": "Panel", "active": false },
  { "id": "gc", "name": "Controller", "components": [ { "type": "GamePlayController", "fields": {
      "Levels": ["#l0", "#l1"], "player_positions": ["#s0", "#s1"], "player_cars": ["@Car"],
      "Companion_Ai": ["@Car", "@Car", "@Car"], "Enemy_AI": ["@Car", "@Car", "@Car"],
      "level_complete": "#panel", "level_fail": "#panel", "Minimap": "#panel" } } ] },
  { "id": "ads", "name": "AdLayer", "components": [ { "type": "admobads" }, { "type": "placementads" },
      { "type": "showads" } ] },
  { "id": "gate", "name": "Gate", "transform": { "position": )" + gate + R"( },
    "components": [ { "type": "BoxCollider", "fields": { "is_trigger": true } }, { "type": "ins_enemy" } ] })";
}

// Each refused scene moves one placement off the road and leaves the other two on it, so the
// object named in the message has to be the one at fault.
TEST(LevelSceneRules, CompanionsPlacedAlongTheWorldsAxesLandOnARoad) {
    // The companion comes 25 m north of a start point, a gate's companion (5, 0, -10) from the gate.
    const std::string on_the_road = road_level("[0, 0.5, 0]", "[-2, 0.5, 10]", "[-3, 0.5, 40]");
    // S1's companion lands at (6, 35). The road's middle is x 0 there and its half width 4 m, so 6
    // m is beside it.
    const std::string start_beside = road_level("[0, 0.5, 0]", "[6, 0.5, 10]", "[-3, 0.5, 40]");
    // The companion lands at (90, 100), 15 m north of the road's last point at (90, 85).
    const std::string start_past_the_end = road_level("[0, 0.5, 0]", "[90, 0.5, 75]", "[-3, 0.5, 40]");
    // From z 52 the companion reaches (0, 77), but the road left x 0 at z 60 towards (30, 85); the
    // straight line between those points passes about 13 m away.
    const std::string start_on_the_bend = road_level("[0, 0.5, 52]", "[0, 0.5, 0]", "[-3, 0.5, 40]");
    // The gate's companion lands at (6, 30), 2 m beyond the road's edge. The gate at x -3 in the
    // good scene gives (2, 30), which is on it.
    const std::string gate_too_far_right = road_level("[0, 0.5, 0]", "[0, 0.5, 0]", "[1, 0.5, 40]");
    // Here the road runs along z 85, so 10 m back on the z axis is sideways: the companion lands
    // at (75, 75), off the road.
    const std::string gate_where_the_road_runs_east = road_level("[0, 0.5, 0]", "[0, 0.5, 0]", "[70, 0.5, 85]");
    // Two cases check the whole message with its coordinates; the other refusals check which
    // object is named.
    const LevelRuleCase cases[] = {
        {"companions on the road", on_the_road.c_str(), ""},
        {"start point's companion beside the road", start_beside.c_str(),
         "the companion of start point \"S1\" would spawn at (6.0, 0.5, 35.0), 25 m north of it, off every road"},
        {"start point's companion past the road's end", start_past_the_end.c_str(), "start point \"S1\""},
        {"start point's companion beyond the bend", start_on_the_bend.c_str(), "start point \"S0\""},
        {"gate's companion beside the road", gate_too_far_right.c_str(),
         "the companion of ins_enemy \"Gate\" would spawn at (6.0, 0.5, 30.0), off every road"},
        {"gate's companion across the road running east", gate_where_the_road_runs_east.c_str(), "ins_enemy \"Gate\""},
    };
    expect_cases(cases);
}


}  // namespace
