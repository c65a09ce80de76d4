// The level report's reading of a level from its scene, on a small scene built in code: two
// levels, the first without a road, the second on a climbing road with its checkpoints created
// out of chain order and enemies placed, nested and brought by gates.
#include <gtest/gtest.h>

#include "app/level_report.hpp"
#include "game/flow/GamePlayController.hpp"
#include "game/flow/checkpoint.hpp"
#include "game/flow/gp_manager.hpp"
#include "game/flow/ins_enemy.hpp"
#include "game/flow/ins_enemy1.hpp"
#include "game/flow/leveltimer.hpp"
#include "game/flow/minimapview.hpp"
#include "platform/roads.hpp"

namespace {

class LevelLayoutScene : public ::testing::Test {
protected:
    LevelLayoutScene() {
        eng::World::CreationBatch batch(world);
        auto& controller = world.create_object("Controller").add_component<GamePlayController>();
        auto& minimap = world.create_object("Minimap").add_component<minimapview>();
        for (int level = 1; level <= 2; ++level) {
            controller.Levels.push_back(&world.create_object("Level" + std::to_string(level)));
            auto& start = world.create_object("Start" + std::to_string(level));
            start.transform().set_position({100.0f * level, 0.5f, 0});
            controller.player_positions.push_back(&start);
            minimap.roads.push_back(&world.create_object("Road" + std::to_string(level)));
        }
        auto& kills = world.create_object("Kills").add_component<gp_manager>();
        kills.Enemies_Lenght = {2, 4};
        auto& timer = world.create_object("Timer").add_component<leveltimer>();
        timer.time_given_min = {1, 2};
        timer.time_given_Sec = {0, 30};

        // Level 1: straight from its start, 40 m then 30 m to the side, the start above the ground.
        chain(*controller.Levels[0], {{100, 0, 40}, {130, 0, 40}});

        // Level 2: a road that climbs 10 m over its last 100 m; the checkpoints stand 2 m above it,
        // the middle one 1.5 m to its side, and are created last first.
        auto& road = minimap.roads[1]->add_component<eng::Road>();
        road.points = {{{200, 0, 0}}, {{200, 0, 100}}, {{200, 10, 200}}};
        chain(*controller.Levels[1], {{200, 2, 50}, {201.5f, 5, 150}, {200, 12, 200}}, true);
        auto& level2 = controller.Levels[1]->transform();
        auto& truck = world.create_object("Truck", &level2);
        truck.set_tag("Enemy");
        world.create_object("Turret", &truck.transform()).set_tag("Enemy");  // part of the truck
        world.create_object("Gate", &level2).add_component<ins_enemy1>();
        auto& group = world.create_object("Gates", &level2);
        world.create_object("Gate", &group.transform()).add_component<ins_enemy>();
        world.create_object("Elsewhere").set_tag("Enemy");  // of no level
    }

    // Checkpoints under `level` leading from the first point to the last, created in that order
    // or the reverse.
    void chain(eng::GameObject& level, const std::vector<eng::vec3>& points, bool reversed = false) {
        std::vector<checkpoint*> made(points.size());
        for (std::size_t k = 0; k < points.size(); ++k) {
            const std::size_t i = reversed ? points.size() - 1 - k : k;
            auto& object = world.create_object("Checkpoint" + std::to_string(i + 1), &level.transform());
            object.transform().set_position(points[i]);
            made[i] = &object.add_component<checkpoint>();
        }
        for (std::size_t i = 0; i + 1 < made.size(); ++i) made[i]->NextCheckPoint = &made[i + 1]->game_object();
    }

    eng::World world;
};

TEST_F(LevelLayoutScene, ARoadLevelIsMeasuredAlongItsRoadInChainOrder) {
    std::string error;
    auto layout = app::measure_level_layout(world, 1, error);
    ASSERT_TRUE(layout) << error;
    EXPECT_EQ(layout->checkpoints, 3);
    // Start, then 50, 150 and 200 m along: in creation order the route would double back.
    EXPECT_NEAR(layout->route_length, glm::distance(eng::vec3(200, 0.5f, 0), eng::vec3(200, 2, 50)) +
                                          glm::distance(eng::vec3(200, 2, 50), eng::vec3(201.5f, 5, 150)) +
                                          glm::distance(eng::vec3(201.5f, 5, 150), eng::vec3(200, 12, 200)),
                0.01f);
    ASSERT_TRUE(layout->road_length);
    EXPECT_NEAR(*layout->road_length, 200, 2);
    ASSERT_TRUE(layout->off_centreline);
    EXPECT_NEAR(*layout->off_centreline, 1.5f, 0.1f) << "sideways only: the triggers' height is not off the road";
    EXPECT_EQ(layout->checkpoint_climb, 10);
    EXPECT_GT(layout->max_grade, 0.1f) << "the road climbs 10 m over its last 100 m, steepest at its end";
    EXPECT_LT(layout->max_grade, 0.2f);
    EXPECT_LT(layout->turning, 1) << "a straight road, however it climbs";
    EXPECT_EQ(layout->enemies, 3) << "the truck with its turret, and two gates";
    EXPECT_EQ(layout->kill_target, 4);
    EXPECT_EQ(layout->countdown_seconds, 150);
}

TEST_F(LevelLayoutScene, ALevelWithoutARoadIsMeasuredFromPointToPoint) {
    std::string error;
    auto layout = app::measure_level_layout(world, 0, error);
    ASSERT_TRUE(layout) << error;
    EXPECT_NEAR(layout->route_length, std::hypot(40.0f, 0.5f) + 30, 0.01f);
    EXPECT_FALSE(layout->road_length);
    EXPECT_FALSE(layout->off_centreline);
    EXPECT_NEAR(layout->turning, 90, 0.01f);
    ASSERT_EQ(layout->corners.size(), 1u);
    EXPECT_EQ(layout->corners[0].radius, 0) << "turned at a single point";
    EXPECT_EQ(layout->max_grade, 0) << "the start point's height above the ground is no climb";
    EXPECT_EQ(layout->enemies, 0);
    EXPECT_EQ(layout->kill_target, 2);
    EXPECT_EQ(layout->countdown_seconds, 60);
}

TEST_F(LevelLayoutScene, ALevelTheSceneDoesNotHaveIsRefusedByNumber) {
    EXPECT_EQ(app::level_count(world), 2);
    for (int index : {-1, 2}) {
        std::string error;
        EXPECT_FALSE(app::measure_level_layout(world, index, error));
        EXPECT_NE(error.find("has no level " + std::to_string(index + 1)), std::string::npos) << error;
    }
}

}  // namespace
