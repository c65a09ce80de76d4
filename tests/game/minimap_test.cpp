// The minimap: the chosen level's road as a dotted line through its pieces or along its curve,
// the player in the middle, enemies where they are, and nothing drawn beyond the map's edge.
#include <gtest/gtest.h>

#include "game/flow/minimapview.hpp"
#include "platform/class_state.hpp"
#include "platform/roads.hpp"
#include "platform/store.hpp"
#include "platform/ui.hpp"
#include "platform/world.hpp"

namespace {

// Builds a small world of two straight roads, a player and two enemies, opens a map over it, and
// checks the dots the view lays out. The selected level goes into the store before the view
// exists, and one frame runs before anything is read. Tests look at the computed road points in
// metres and at the dot objects under the view in pixels. Later moves of the player or an enemy
// are followed by another frame before the dots are collected again.
class Minimap : public ::testing::Test {
protected:
    Minimap() {
        eng::ClassState::reset_all();
        for (int level = 0; level < 2; ++level) {
            auto& road = world.create_object("Road" + std::to_string(level));
            for (int i = 0; i < 3; ++i) {
                auto& piece = world.create_object("Piece", &road.transform());
                // Level 0's pieces stand at x 0 and z 0, 20 and 40; level 1's have the same z
                // values at x 100, so the x of a road point tells which road was drawn.
                piece.transform().set_position({100.0f * static_cast<float>(level), 0, 20.0f * static_cast<float>(i)});
            }
            roads.push_back(&road);
        }
        player = &world.create_object("Player");
        player->set_tag("player");
        near_enemy = &world.create_object("Near");
        near_enemy->set_tag("Enemy");
        near_enemy->transform().set_position({30, 0, 10});
        far_enemy = &world.create_object("Far");
        far_enemy->set_tag("Enemy");
        // The map spans 100 m with the player at its centre, so it reaches 50 m each way. At 300 m
        // this enemy is far outside, while the near one at 30 m is inside.
        far_enemy->transform().set_position({300, 0, 0});
    }
    // The body runs before the members are destroyed, so class-wide state is reset while the world
    // still exists.
    ~Minimap() override { eng::ClassState::reset_all(); }

    // Each call adds another map object to the same world, so a test can open two levels and
    // compare the views.
    minimapview& open(int selected_level) {
        world.store().set_int("Selected_level", selected_level);
        auto& map = world.create_object("Minimap");
        auto& rect = map.add_component<eng::RectTransform>();
        // 200 px over 100 m gives 2 px per metre, the scale behind every pixel value expected
        // below.
        rect.size = {200, 200};
        auto& view = map.add_component<minimapview>();
        view.metres_across = 100;
        view.road_dot_spacing = 10;
        view.max_enemy_dots = 4;
        for (auto* r : roads) view.roads.push_back(*r);
        world.step(1.0 / 60.0);
        return view;
    }
    // Looks only at direct children of the view and keeps their order, which is why back() can
    // stand for the far end of the road. Inactive dots are left out by default, so a hidden dot
    // counts as not drawn.
    std::vector<eng::GameObject*> dots(const minimapview& view, const std::string& name, bool shown_only = true) {
        std::vector<eng::GameObject*> out;
        const auto& t = view.transform();
        for (int i = 0; i < t.child_count(); ++i) {
            auto& o = t.child(i).game_object();
            if (o.name() == name && (!shown_only || o.active_self())) out.push_back(&o);
        }
        return out;
    }
    static eng::vec2 at(eng::GameObject* dot) { return dot->get_component<eng::RectTransform>()->position; }

    eng::World world;
    std::vector<eng::GameObject*> roads;
    eng::GameObject *player, *near_enemy, *far_enemy;
};

TEST_F(Minimap, TheRoadOfTheChosenLevelIsDottedThroughItsPieces) {
    auto& view = open(0);
    ASSERT_EQ(view.road_points.size(), 5u) << "0, 10, 20, 30 and 40 m along the road";
    EXPECT_FLOAT_EQ(view.road_points[1].z, 10);
    EXPECT_FLOAT_EQ(view.road_points.back().z, 40);
    auto road = dots(view, "RoadDot");
    ASSERT_EQ(road.size(), 5u);
    // North is up: 40 m ahead of the player is 80 px above the centre of a 200 px, 100 m map.
    EXPECT_FLOAT_EQ(at(road.back()).y, -80);
    EXPECT_FLOAT_EQ(at(road.back()).x, 0);

    auto& other = open(1);
    EXPECT_FLOAT_EQ(other.road_points.front().x, 100) << "level 2 draws its own road";
}

TEST_F(Minimap, ALevelWithARoadIsDottedAlongItsCurve) {
    // Level 2's road object carries a Road that bends through a quarter circle of radius 40 m.
    {
        eng::World::CreationBatch batch(world);
        auto& curve = roads[1]->add_component<eng::Road>();
        // Points on a circle around (140, 0, 0), with x = 100 + 40(1 - cos a) and z = 40 sin a.
        // For a = 0.4 that is about (103.2, 0, 15.6); the last point is the full quarter turn.
        curve.points = {{{100, 0, 0}}, {{100 + 40 * (1 - std::cos(0.4f)), 0, 40 * std::sin(0.4f)}},
                        {{100 + 40 * (1 - std::cos(0.8f)), 0, 40 * std::sin(0.8f)}},
                        {{100 + 40 * (1 - std::cos(1.2f)), 0, 40 * std::sin(1.2f)}},
                        {{140, 0, 40}}};
    }
    const auto& road = *roads[1]->get_component<eng::Road>();
    auto& view = open(1);
    ASSERT_GE(view.road_points.size(), 7u) << "about 63 m of road at 10 m between dots";
    EXPECT_NEAR(glm::distance(view.road_points.front(), eng::vec3(100, 0, 0)), 0, 1e-3f);
    EXPECT_NEAR(glm::distance(view.road_points.back(), eng::vec3(140, 0, 40)), 0, 1e-3f);
    for (eng::vec3 p : view.road_points) {
        // Starts well above the limit, so the check fails if the call leaves the value unset.
        float off = 1;
        road.nearest_distance(p, &off);
        EXPECT_LT(off, 0.01f) << "a dot off the curve, not on a straight line between its pieces";
        EXPECT_NEAR(glm::distance(p, eng::vec3(140, 0, 0)), 40, 0.5f) << "near the bend's circle, inside the 0.8 m a straight line between points would cut";
    }
}

TEST_F(Minimap, ThePlayerStaysInTheMiddleAndEnemiesShowWhereTheyAre) {
    auto& view = open(0);
    auto enemies = dots(view, "EnemyDot");
    ASSERT_EQ(enemies.size(), 1u) << "the far enemy is off the map";
    // The near enemy is 30 m right and 10 m ahead: 30 x 2 = 60 and 10 x 2 = 20, negative because y
    // grows downwards.
    EXPECT_FLOAT_EQ(at(enemies[0]).x, 60);
    EXPECT_FLOAT_EQ(at(enemies[0]).y, -20);
    ASSERT_EQ(dots(view, "PlayerDot").size(), 1u);

    player->transform().set_position({0, 0, 40});
    world.step(1.0 / 60.0);
    auto road = dots(view, "RoadDot");
    EXPECT_FLOAT_EQ(at(road.back()).y, 0) << "the map moves with the player";
    // Now 10 m to the right of the moved player and level with it, so it enters the map at x = 20.
    // The near enemy goes in the same frame, so a count of one has to be this one.
    far_enemy->transform().set_position({10, 0, 40});
    near_enemy->set_active(false);
    world.step(1.0 / 60.0);
    enemies = dots(view, "EnemyDot");
    ASSERT_EQ(enemies.size(), 1u) << "a gone enemy leaves the map";
    EXPECT_FLOAT_EQ(at(enemies[0]).x, 20);
}

TEST_F(Minimap, AnOutOfRangeLevelIsClampedAndAMissingPlayerDrawsNoPlayerDot) {
    // Switched off before the map opens, so no frame ever sees an active player.
    player->set_active(false);
    auto& view = open(9);
    EXPECT_FLOAT_EQ(view.road_points.front().x, 100);
    EXPECT_TRUE(dots(view, "PlayerDot").empty());
}

}  // namespace
