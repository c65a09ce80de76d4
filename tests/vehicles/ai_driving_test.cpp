// AI cars drive navigation-mesh paths through their own car physics and input.
#include <gtest/gtest.h>

#include "engine/nav/nav_system.hpp"
#include "engine/physics/bullet_physics.hpp"
#include "platform/navigation.hpp"
#include "platform/physics.hpp"
#include "platform/vehicles.hpp"
#include "platform/world.hpp"

namespace {

using eng::vec3;

// A 120 x 120 walkable yard with a wall across it that leaves a way round only at its +z end.
class AiDriving : public ::testing::Test {
protected:
    // Must stay the first member: the two initialisers below run in declaration order and use it.
    eng::World world;
    eng::BulletPhysics* physics = &world.add_system(std::make_unique<eng::BulletPhysics>(world));
    eng::NavSystem* nav = &eng::NavSystem::ensure(world);

    void SetUp() override {
        eng::World::CreationBatch batch(world);
        // One unit thick and centred at -0.5, so the driving surface lies at y = 0.
        solid("Ground", {0, -0.5f, 0}, {120, 1, 120}, true);
        solid("Wall", {0, 1.5f, -15}, {2, 4, 90}, false);  // z from -60 to 30
        auto& cut = world.create_object("WallCut");
        cut.transform().set_position({0, 1.5f, -15});
        // Cuts more from the mesh than the wall fills: x from -3 to 3 and z from -62 to 32,
        // against -1 to 1 and -60 to 30. Paths thus bend with room to spare for the car's body.
        cut.add_component<eng::NavObstacle>().size = {6, 4, 94};
    }

    void solid(const char* name, vec3 centre, vec3 size, bool road) {
        auto& o = world.create_object(name);
        o.transform().set_position(centre);
        auto& box = o.add_component<eng::BoxCollider>();
        box.size = size;
        box.walkable = road;
    }

    struct Ai {
        eng::CarController* car;
        eng::NavMeshAgent* agent;
        eng::NavCarDriver* driver;
    };
    Ai ai_car(const char* name, vec3 at, float yaw) {
        eng::World::CreationBatch batch(world);
        auto& o = world.create_object(name);
        o.transform().set_position_and_rotation(at, eng::math::euler({0, yaw, 0}));
        o.add_component<eng::Rigidbody>().mass = 1200;
        auto& box = o.add_component<eng::BoxCollider>();
        box.size = {1.9f, 0.9f, 4};
        box.center = {0, 0.7f, 0};
        Ai ai{&o.add_component<eng::CarController>(), &o.add_component<eng::NavMeshAgent>(), nullptr};
        // The agent only plans. If it also moved the object, it would compete with the car
        // physics.
        ai.agent->moves_object = false;
        ai.agent->radius = 1.5f;
        ai.agent->speed = 12;
        ai.driver = &o.add_component<eng::NavCarDriver>();
        return ai;
    }

    // Adding 0.5 rounds to the nearest step, so a product just under a whole number does not lose
    // one: 3 seconds give 180 steps.
    void seconds(double s) {
        for (int i = 0; i < static_cast<int>(s * 60 + 0.5); ++i) world.step(1.0 / 60);
    }
};

TEST_F(AiDriving, DrivesRoundTheWallToItsGoalAndStopsThere) {
    // The mesh must exist before a destination is set, since the path is searched on it.
    ASSERT_TRUE(nav->rebuild());
    Ai ai = ai_car("Ai", {-20, 0.4f, -40}, 0);
    const vec3 goal{20, 0, -40};
    ASSERT_TRUE(ai.agent->set_destination(goal));
    float closest_to_wall = 100, t = 0;
    for (; t < 40 && !ai.driver->arrived; t += 1.0f / 60) {
        world.step(1.0 / 60);
        const vec3 p = ai.car->transform().position();
        // Measured only alongside the wall; beyond its end at z = 30 the car has to cross x = 0.
        if (p.z < 30) closest_to_wall = std::min(closest_to_wall, std::abs(p.x));
    }
    ASSERT_TRUE(ai.driver->arrived) << "still driving after 40 s";
    // Arrival may be flagged while the car is still rolling, so it gets time to stop.
    seconds(3);
    const vec3 p = ai.car->transform().position();
    EXPECT_LT(glm::length(vec3(p.x - goal.x, 0, p.z - goal.z)), 5);
    EXPECT_LT(std::abs(ai.car->speed), 0.5f) << "comes to rest";
    EXPECT_GT(closest_to_wall, 1) << "went round, not through";
    // Straight across is 40 units, a little over 3 s at speed 12. Round the wall's end is about
    // 150 units, or some 12 s.
    EXPECT_GT(t, 8) << "drove the long way at car speeds";
}

// Both cars use the line z = 40, past the wall's end, and swap places, so neither can arrive
// without getting by the other.
TEST_F(AiDriving, TwoCarsMeetingHeadOnPassEachOther) {
    ASSERT_TRUE(nav->rebuild());
    Ai a = ai_car("A", {-30, 0.4f, 40}, 90);
    Ai b = ai_car("B", {30, 0.4f, 40}, -90);
    ASSERT_TRUE(a.agent->set_destination({30, 0, 40}));
    ASSERT_TRUE(b.agent->set_destination({-30, 0, 40}));
    for (float t = 0; t < 30 && !(a.driver->arrived && b.driver->arrived); t += 1.0f / 60) world.step(1.0 / 60);
    EXPECT_TRUE(a.driver->arrived);
    EXPECT_TRUE(b.driver->arrived);
}

TEST_F(AiDriving, PathQueriesGoRoundTheWallAndFailOffTheMesh) {
    ASSERT_TRUE(nav->rebuild());
    std::vector<vec3> corners;
    ASSERT_TRUE(eng::navigation::find_path(world, {-20, 0, -40}, {20, 0, -40}, corners));
    // A straight path would have just its two ends; a detour needs at least one bend.
    ASSERT_GE(corners.size(), 3u);
    bool round_the_end = false;
    for (vec3 c : corners) round_the_end |= c.z > 30;
    EXPECT_TRUE(round_the_end);
    EXPECT_FALSE(eng::navigation::find_path(world, {-20, 0, -40}, {500, 0, 500}, corners));
    // The list still held the first path, so a failed query must clear it.
    EXPECT_TRUE(corners.empty());
}

}  // namespace
