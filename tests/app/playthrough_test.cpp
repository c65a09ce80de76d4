// Every shipped level can be won: from the main menu, a click on the level's button as a player
// would, then the autopilot drives (only through the car's input) until the level completes,
// before its countdown runs out. The complete panel shows, 300 coins are paid once and the next
// level of its group opens. A level made unwinnable in a copy of the assets fails the same run.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "game/flow/GamePlayController.hpp"
#include "platform/log.hpp"
#include "platform/store.hpp"
#include "platform/ui.hpp"
#include "support/scratch_dir.hpp"

namespace {

// How a player reaches a level from the main menu.
struct Route {
    std::string name;
    std::string scene;
    std::vector<std::string> menu_clicks;  // the level button last, with {} for its number
    std::string unlock_key;
    int levels = 0;
};

const std::vector<Route>& routes() {
    static const std::vector<Route> all = {
        {"Mode1", "Mode1",
         {"Canvas/MainPanel/ModeSelect", "Canvas/Modes/EnvButton1", "Canvas/Environment1/Level{}"},
         "Unlock_levels1", 5},
        {"Mode2", "Mode2",
         {"Canvas/MainPanel/ModeSelect", "Canvas/Modes/EnvButton2", "Canvas/Environment2/Level{}"},
         "Unlock_levels2", 5},
        {"Mode3", "Mode3",
         {"Canvas/MainPanel/ModeSelect", "Canvas/Modes/EnvButton3", "Canvas/Environment3/Level{}"},
         "Unlock_levels3", 5},
    };
    return all;
}

struct Outcome {
    bool won = false;
    bool played = false;  // the level was reached and driven
    std::string story;  // what happened, for a failing test
    double seconds = 0;
    int coins = 0;
    int unlocked = 0;
};

Outcome refused(std::string why) {
    Outcome out;
    out.story = std::move(why);
    return out;
}

// Longest a level may take before the run gives up on it (every time table is shorter).
constexpr double give_up_seconds = 400;
constexpr int fps = 60;

void step_seconds(app::Game& game, double seconds) {
    for (int f = 0, n = static_cast<int>(seconds * fps); f < n; ++f) game.step_headless();
}

Outcome play(const Route& route, int level, const std::filesystem::path& data_dir) {
    Outcome out;
    app::Options options;
    options.headless = true;
    options.fps = fps;
    options.seed = 11 + static_cast<std::uint64_t>(level);
    options.data_dir = data_dir;
    app::Game game(options);
    eng::World& world = game.world();
    world.store().set_int(route.unlock_key, level - 1);
    if (!game.boot()) return refused("the game did not boot");
    if (!app::Game::start_autopilot(world)) return refused("this build has no autopilot");
    step_seconds(game, 3.5);
    for (std::string path : route.menu_clicks) {
        if (path.find("{}") != std::string::npos) path = fmt::format(fmt::runtime(path), level);
        auto* object = world.find_path(path);
        auto* button = object ? object->get_component<eng::Button>() : nullptr;
        if (!button || !button->click())
            return refused(fmt::format("in {}, \"{}\" could not be pressed", world.scene_name(), path));
    }
    step_seconds(game, 0.1);
    if (world.scene_name() != route.scene)
        return refused(fmt::format("the level button led to \"{}\", not \"{}\"", world.scene_name(), route.scene));

    out.played = true;
    const double started = world.game_time();
    GamePlayController* controller = nullptr;
    while (world.game_time() - started < give_up_seconds) {
        game.step_headless();
        controller = GamePlayController::gm.get();
        if (controller && controller->outcome != GamePlayController::Outcome::playing) break;
    }
    out.seconds = world.game_time() - started;
    if (!controller || controller->outcome == GamePlayController::Outcome::playing) {
        out.story = fmt::format("still playing after {:.0f} s", out.seconds);
        return out;
    }
    if (controller->outcome == GamePlayController::Outcome::failed) {
        out.story = fmt::format("the level failed after {:.1f} s", out.seconds);
        return out;
    }
    // The complete panel shows 2 s later; time then freezes, and nothing pays twice.
    for (int f = 0; f < 4 * fps; ++f) world.step(1.0 / fps);
    auto* panel = controller->level_complete.get();
    out.coins = world.store().get_int("total_coins");
    out.unlocked = world.store().get_int(route.unlock_key);
    if (!panel || !panel->active_in_hierarchy()) {
        out.story = "the level completed but its complete panel never showed";
        return out;
    }
    out.won = true;
    out.story = fmt::format("won in {:.1f} s", out.seconds);
    return out;
}

struct LevelCase {
    std::size_t route;
    int level;
};
void PrintTo(const LevelCase& c, std::ostream* os) { *os << routes()[c.route].name << " level " << c.level; }

std::vector<LevelCase> every_level() {
    std::vector<LevelCase> cases;
    for (std::size_t r = 0; r < routes().size(); ++r)
        for (int level = 1; level <= routes()[r].levels; ++level) cases.push_back({r, level});
    return cases;
}

class Playthrough : public ::testing::TestWithParam<LevelCase> {};

TEST_P(Playthrough, TheAutopilotWinsTheLevelFromTheMenuButtonBeforeTheCountdownEnds) {
    const Route& route = routes()[GetParam().route];
    const int level = GetParam().level;
    test_support::ScratchDir dir("playthrough");
    Outcome out = play(route, level, dir.path());
    ASSERT_TRUE(out.won) << route.name << " level " << level << ": " << out.story;
    EXPECT_EQ(out.coins, 300) << "a won level pays 300 coins, once";
    EXPECT_EQ(out.unlocked, level) << "winning the highest open level opens the next one";
    std::cout << fmt::format("{} level {}: {}\n", route.name, level, out.story);
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, Playthrough, ::testing::ValuesIn(every_level()),
                         [](const ::testing::TestParamInfo<LevelCase>& p) {
                             return routes()[p.param.route].name + "_level" + std::to_string(p.param.level);
                         });

// The same run on a copy of the assets whose first level's checkpoints sit far below the
// ground, out of any car's reach, and whose kill target is more than the level holds: the
// playthrough must report it, not pass it.
// Mode1's scene in a copy of the assets, for the cases below to change; the caller writes it back.
nlohmann::json copy_mode1(const std::filesystem::path& assets) {
    std::filesystem::copy(app::find_assets_dir(), assets, std::filesystem::copy_options::recursive);
    return nlohmann::json::parse(std::ifstream(assets / "scenes" / "Mode1.json"));
}

// Level 1 asks for more kills than it holds, so only its checkpoints can win it.
bool raise_level1_kill_target(nlohmann::json& scene) {
    bool raised = false;
    for (auto& object : scene["objects"])
        if (object.contains("components"))
            for (auto& component : object["components"])
                if (component.value("type", "") == "gp_manager") {
                    component["fields"]["Enemies_Lenght"][0] = 99;
                    raised = true;
                }
    return raised;
}

TEST(PlaythroughFixture, TheAutopilotDrivesLevel1sRoadToItsFinish) {
    // The road bends, climbs 8 m and crosses a ramp before the finish 272 m along it: the navigation
    // mesh baked from it and the car's driver carry the car there without any kill to end it early.
    test_support::ScratchDir dir("playthrough_road");
    const auto assets = dir.path() / "assets";
    nlohmann::json scene = copy_mode1(assets);
    ASSERT_TRUE(raise_level1_kill_target(scene)) << "the fixture no longer finds the kill objective in Mode1.json";
    std::ofstream(assets / "scenes" / "Mode1.json") << scene.dump(1);

    ::setenv("TR_ASSETS_DIR", assets.c_str(), 1);
    Outcome out = play(routes()[0], 1, dir.path() / "data");
    ::unsetenv("TR_ASSETS_DIR");
    ASSERT_TRUE(out.played) << out.story;
    EXPECT_TRUE(out.won) << out.story;
    EXPECT_GT(out.seconds, 12) << "272 m of road in less is not driving it: " << out.story;
}

TEST(PlaythroughFixture, ALevelThatCannotBeWonFailsTheRun) {
    test_support::ScratchDir dir("playthrough_unwinnable");
    const auto assets = dir.path() / "assets";
    const auto scene_file = assets / "scenes" / "Mode1.json";
    nlohmann::json scene = copy_mode1(assets);
    bool moved = false;
    for (auto& object : scene["objects"])
        if (object.value("name", "") == "Level1")
            for (auto& child : object["children"])
                if (child.value("name", "").rfind("Checkpoint", 0) == 0) {
                    // Placed by distance along the road, a checkpoint would be put back on it.
                    auto& components = child["components"];
                    for (auto it = components.begin(); it != components.end();)
                        it = it->value("type", "") == "RoadPlacement" ? components.erase(it) : std::next(it);
                    child["transform"]["position"] = {0, -400, 0};
                    moved = true;
                }
    ASSERT_TRUE(moved) << "the fixture no longer finds level 1's checkpoints in Mode1.json";
    // Nor can it be won by kills: it asks for more than the level holds.
    ASSERT_TRUE(raise_level1_kill_target(scene)) << "the fixture no longer finds the kill objective in Mode1.json";
    std::ofstream(scene_file) << scene.dump(1);

    ::setenv("TR_ASSETS_DIR", assets.c_str(), 1);
    Outcome out = play(routes()[0], 1, dir.path() / "data");
    ::unsetenv("TR_ASSETS_DIR");
    ASSERT_TRUE(out.played) << "the unwinnable level was never reached: " << out.story;
    EXPECT_FALSE(out.won) << out.story;
}

}  // namespace
