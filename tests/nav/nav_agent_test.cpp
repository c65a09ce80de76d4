#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>
#include <nlohmann/json.hpp>

#include "engine/nav/nav_system.hpp"
#include "nav/nav_test_support.hpp"
#include "platform/log.hpp"
#include "platform/physics.hpp"

namespace {

using eng::NavMeshAgent;
using eng::NavSystem;
using eng::vec3;

// Whether the mesh covers the point: Detour's nearest polygon may lie further away than the
// query box, so the nearest point itself must be where we asked.
bool covers(const NavSystem& nav, vec3 p) {
    auto nearest = nav.nearest_point(p, {0.5f, 1, 0.5f});
    return nearest && glm::length(vec3(nearest->x - p.x, 0, nearest->z - p.z)) < 0.05f;
}

// A 40 x 40 floor with a wall across the middle that leaves a gap only at its +z end.
struct WalledArena : ::testing::Test {
    eng::World world;
    NavSystem* nav = nullptr;

    void SetUp() override {
        nav_test::add_ground(world, {40, 1, 40});
        nav_test::add_obstacle(world, {0, 1, -4}, {2, 2, 32});  // from z = -20 to z = 12
        nav = &NavSystem::ensure(world);
        ASSERT_TRUE(nav->rebuild());
    }

    NavMeshAgent& add_agent(vec3 position) {
        auto& car = world.create_object("Car");
        car.transform().set_position(position);
        return car.add_component<NavMeshAgent>();
    }

    // Runs frames of 1/60 s until the agent arrives or the time is up; returns the seconds used.
    float run_until_arrived(NavMeshAgent& agent, float limit_seconds, float* max_wall_overlap = nullptr) {
        float t = 0;
        while (t < limit_seconds) {
            world.step(1.0 / 60);
            t += 1.0f / 60;
            vec3 p = agent.transform().position();
            if (max_wall_overlap && std::abs(p.x) < 1 && p.z < 12) *max_wall_overlap = 1 - std::abs(p.x);
            if (agent.has_path() && agent.remaining_distance() <= agent.stopping_distance + 1e-3f) return t;
        }
        return t;
    }
};

TEST_F(WalledArena, AgentWalksAroundTheWallToItsGoal) {
    auto& agent = add_agent({-10, 0, -10});
    agent.speed = 6;
    const vec3 goal{10, 0, -10};
    ASSERT_TRUE(agent.set_destination(goal));
    world.step(eng::World::physics_step_seconds);  // the crowd plans the path in its update
    EXPECT_TRUE(agent.has_path());
    EXPECT_TRUE(agent.is_on_navmesh());
    // The straight line is 20 long; going round the wall's end at z = 12 is much longer.
    EXPECT_GT(agent.remaining_distance(), 40);

    float overlap = 0;
    const float seconds = run_until_arrived(agent, 30, &overlap);
    EXPECT_LT(seconds, 30);
    EXPECT_LT(eng::math::distance(agent.transform().position(), goal), 0.3f);
    EXPECT_EQ(overlap, 0) << "the agent cut through the wall";
    EXPECT_TRUE(agent.has_path());
    EXPECT_NEAR(agent.remaining_distance(), 0, 0.3f);
    // Roughly 48 units at 6 per second: it moved at its speed, not faster.
    EXPECT_GT(seconds, 7);
}

// Counts the world's physics steps; made before the agents, so it runs first in each step.
class StepCounter : public eng::Behaviour {
public:
    int steps = 0;
    void physics_step() override { ++steps; }
};

// The crowd moves by the physics step: the same steps bring an agent to the same place whatever
// the frames were, and a frame without a step leaves it where it was.
TEST_F(WalledArena, AgentsAdvanceOncePerPhysicsStepAtAnyFrameRate) {
    struct Run {
        const char* name;
        std::vector<double> frames;  // repeated in turn
    };
    const Run runs[] = {
        {"50 fps", {1.0 / 50}},
        {"30 fps", {1.0 / 30}},
        {"60 fps", {1.0 / 60}},
        {"144 fps", {1.0 / 144}},
        {"jittered", {0.004, 0.031, 0.0125, 0.019, 0.0071, 0.045}},
    };
    constexpr int steps = 90;
    std::optional<vec3> reference;
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        eng::World arena;
        nav_test::add_ground(arena, {40, 1, 40});
        nav_test::add_obstacle(arena, {0, 1, -4}, {2, 2, 32});
        auto& counter = arena.create_object("Counter").add_component<StepCounter>();
        ASSERT_TRUE(NavSystem::ensure(arena).rebuild());
        auto& car = arena.create_object("Car");
        car.transform().set_position({-10, 0, 10});
        auto& agent = car.add_component<NavMeshAgent>();
        agent.speed = 6;
        ASSERT_TRUE(agent.set_destination({10, 0, -10}));
        for (std::size_t frame = 0; counter.steps < steps; ++frame) {
            const int steps_before = counter.steps;
            const vec3 before = agent.transform().position();
            // The last frame must not overshoot: it ends on the wanted step.
            arena.step(std::min(run.frames[frame % run.frames.size()],
                                (steps - counter.steps) * static_cast<double>(eng::World::physics_step_seconds)));
            if (counter.steps == steps_before) {
                EXPECT_EQ(agent.transform().position(), before) << "frame " << frame;
            }
        }
        ASSERT_EQ(counter.steps, steps);
        const vec3 at = agent.transform().position();
        EXPECT_GT(glm::length(at - vec3(-10, 0, 10)), 5) << "the agent did not go anywhere";
        if (!reference) reference = at;
        EXPECT_LT(glm::length(at - *reference), 1e-4f) << "after the same steps the agent stands elsewhere";
    }
}

TEST_F(WalledArena, SpeedAndAccelerationLimitTheMovement) {
    auto& slow = add_agent({-15, 0, 15});
    auto& fast = add_agent({-15, 0, 17});
    slow.speed = 1;
    fast.speed = 4;
    fast.acceleration = 100;
    slow.set_destination({15, 0, 15});
    fast.set_destination({15, 0, 17});
    for (int i = 0; i < 120; ++i) world.step(1.0 / 60);
    const float slow_moved = slow.transform().position().x + 15;
    const float fast_moved = fast.transform().position().x + 15;
    EXPECT_LE(slow_moved, 2.05f);
    EXPECT_GT(fast_moved, 6.5f);
    EXPECT_LE(fast_moved, 8.05f);
    EXPECT_LE(glm::length(fast.velocity()), 4.01f);
    // Facing where it goes.
    EXPECT_GT(glm::dot(fast.transform().forward(), vec3(1, 0, 0)), 0.9f);
}

TEST_F(WalledArena, DestinationIsSetOnceAndTheAgentStaysPut) {
    auto& agent = add_agent({-10, 0, 15});
    auto& target = world.create_object("Goal");
    target.transform().set_position({10, 0, 15});
    agent.set_destination(target.transform().position());
    target.transform().set_position({-10, 0, -15});  // moving the goal later changes nothing
    run_until_arrived(agent, 20);
    EXPECT_LT(eng::math::distance(agent.transform().position(), vec3(10, 0, 15)), 0.3f);
    // Arrived agents stop there.
    const vec3 rest = agent.transform().position();
    for (int i = 0; i < 60; ++i) world.step(1.0 / 60);
    EXPECT_LT(eng::math::distance(agent.transform().position(), rest), 0.05f);
}

TEST_F(WalledArena, DestinationsOffTheMeshAreRefusedWithAWarning) {
    auto& agent = add_agent({-10, 0, 15});
    eng::LogCapture log;
    EXPECT_FALSE(agent.set_destination({200, 0, 200}));
    EXPECT_TRUE(log.contains("destination (200, 0, 200) is not near the navigation mesh"));
    world.step(1.0 / 60);
    EXPECT_FALSE(agent.has_path());
    EXPECT_EQ(agent.remaining_distance(), 0);
}

TEST_F(WalledArena, TimeScaleZeroFreezesAgents) {
    auto& agent = add_agent({-10, 0, 15});
    agent.set_destination({10, 0, 15});
    for (int i = 0; i < 10; ++i) world.step(1.0 / 60);  // under way
    world.set_time_scale(0);
    const vec3 before = agent.transform().position();
    for (int i = 0; i < 60; ++i) world.step(1.0 / 60);
    EXPECT_EQ(agent.transform().position(), before);
}

TEST_F(WalledArena, TeleportedAgentGoesOnFromItsNewPlace) {
    auto& agent = add_agent({-10, 0, 15});
    agent.set_destination({10, 0, 15});
    for (int i = 0; i < 30; ++i) world.step(1.0 / 60);
    agent.transform().set_position({5, 0, 17});
    world.step(1.0 / 60);
    EXPECT_LT(eng::math::distance(agent.transform().position(), vec3(5, 0, 17)), 0.3f);
    run_until_arrived(agent, 10);
    EXPECT_LT(eng::math::distance(agent.transform().position(), vec3(10, 0, 15)), 0.3f);
}

// Each agent answers for itself after agents listed before it left (destroyed, switched off)
// and others joined: rows of cars beyond the wall's end, each heading straight along its row.
TEST_F(WalledArena, AgentsAnswerForThemselvesAfterOthersLeaveAndJoin) {
    const float rows[] = {13.5f, 15, 16.5f, 18, 19.2f};
    std::vector<NavMeshAgent*> agents;
    for (float z : rows) {
        agents.push_back(&add_agent({-15, 0, z}));
        ASSERT_TRUE(agents.back()->set_destination({15, 0, z}));
    }
    auto answers_for_its_row = [](const NavMeshAgent& agent, float z) {
        SCOPED_TRACE(agent.game_object().name() + " on row " + std::to_string(z));
        EXPECT_TRUE(agent.has_path());
        EXPECT_NEAR(agent.steering_target().z, z, 0.75f);
        EXPECT_NEAR(agent.remaining_distance(), 15 - agent.transform().position().x, 1.0f);
    };
    for (int i = 0; i < 20; ++i) world.step(eng::World::physics_step_seconds);
    for (std::size_t i = 0; i < agents.size(); ++i) answers_for_its_row(*agents[i], rows[i]);
    world.destroy(agents[0]->game_object());
    agents[2]->set_enabled(false);
    auto& late = add_agent({-12, 0, rows[0]});
    ASSERT_TRUE(late.set_destination({15, 0, rows[0]}));
    for (int i = 0; i < 20; ++i) world.step(eng::World::physics_step_seconds);
    answers_for_its_row(*agents[1], rows[1]);
    answers_for_its_row(*agents[3], rows[3]);
    answers_for_its_row(*agents[4], rows[4]);
    answers_for_its_row(late, rows[0]);
    EXPECT_FALSE(agents[2]->has_path());
}

TEST_F(WalledArena, DisabledAgentStopsAndResumesWithItsDestination) {
    auto& agent = add_agent({-10, 0, 15});
    agent.set_destination({10, 0, 15});
    for (int i = 0; i < 30; ++i) world.step(1.0 / 60);
    agent.set_enabled(false);
    const vec3 stopped = agent.transform().position();
    for (int i = 0; i < 30; ++i) world.step(1.0 / 60);
    EXPECT_EQ(agent.transform().position(), stopped);
    EXPECT_FALSE(agent.has_path());
    agent.set_enabled(true);
    run_until_arrived(agent, 20);
    EXPECT_LT(eng::math::distance(agent.transform().position(), vec3(10, 0, 15)), 0.3f);
}

TEST_F(WalledArena, TheStateDumpShowsMeshAndAgents) {
    auto& agent = add_agent({-10, 0, 15});
    agent.set_destination({10, 0, 15});
    world.step(eng::World::physics_step_seconds);
    const auto state = world.dump_state();
    ASSERT_TRUE(state.contains("navigation"));
    const auto& n = state["navigation"];
    EXPECT_EQ(n["navmesh"], true);
    EXPECT_GT(n["polygons"].get<int>(), 0);
    ASSERT_EQ(n["agents"].size(), 1u);
    EXPECT_EQ(n["agents"][0]["object"], "Car");
    EXPECT_EQ(n["agents"][0]["has_path"], true);
    EXPECT_GT(n["agents"][0]["remaining_distance"].get<float>(), 19);
}

TEST(NavAgentWithoutMesh, DestinationWaitsForTheBake) {
    eng::World world;
    auto& car = world.create_object("Car");
    auto& agent = car.add_component<NavMeshAgent>();
    EXPECT_TRUE(agent.set_destination({5, 0, 0}));
    EXPECT_FALSE(agent.has_path());
    world.step(1.0 / 60);  // no mesh: nothing moves, nothing fails
    nav_test::add_ground(world, {20, 1, 20});
    ASSERT_TRUE(NavSystem::ensure(world).rebuild());
    for (int i = 0; i < 300 && !(agent.has_path() && agent.remaining_distance() < 0.1f); ++i) world.step(1.0 / 60);
    EXPECT_LT(eng::math::distance(car.transform().position(), vec3(5, 0, 0)), 0.3f);
}

TEST(NavBake, SurfacesOfEveryShapeAndTransform) {
    struct Case {
        const char* name;
        std::function<void(eng::World&)> build;
        vec3 walkable;   // a point that must be on the mesh
        vec3 blocked;    // a point that must be off it (nothing walkable within 0.2 horizontally)
    };
    const Case cases[] = {
        {"raised box", [](eng::World& w) { nav_test::add_ground(w, {10, 2, 10}, {0, 3, 0}); }, {0, 3, 0}, {8, 3, 0}},
        {"rotated box",
         [](eng::World& w) {
             auto& s = nav_test::add_ground(w, {30, 1, 4});
             s.transform().set_rotation(eng::math::euler({0, 90, 0}));  // long along z now
         },
         {0, 0, 12}, {12, 0, 0}},
        {"mesh wound either way",
         [](eng::World& w) {
             auto& o = w.create_object("Mesh");
             o.transform().set_position({100, 0, 0});
             auto& s = o.add_component<eng::NavSurface>();
             s.shape = "mesh";
             s.vertices = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
             s.triangles = {0, 1, 2, 0, 3, 2};  // the second is wound the other way
         },
         {102, 0, 2}, {100, 0, 9}},
    };
    for (const auto& c : cases) {
        eng::World world;
        c.build(world);
        auto& nav = NavSystem::ensure(world);
        ASSERT_TRUE(nav.rebuild()) << c.name;
        EXPECT_TRUE(covers(nav, c.walkable)) << c.name;
        auto on = nav.nearest_point(c.walkable, {0.2f, 1, 0.2f});
        ASSERT_TRUE(on) << c.name;
        EXPECT_NEAR(on->y, c.walkable.y, 0.3f) << c.name;
        EXPECT_FALSE(covers(nav, c.blocked)) << c.name;
    }
}

TEST(NavBake, ObstaclesCutTheMeshWithTheAgentRadius) {
    eng::World world;
    nav_test::add_ground(world, {20, 1, 20});
    nav_test::add_obstacle(world, {0, 1, 0}, {4, 2, 4});
    auto& nav = NavSystem::ensure(world);
    ASSERT_TRUE(nav.rebuild());
    EXPECT_FALSE(covers(nav, {0, 0, 0}));
    EXPECT_FALSE(covers(nav, {2.3f, 0, 0}));  // within the radius of 0.5 from its side
    EXPECT_TRUE(covers(nav, {3.2f, 0, 0}));
    EXPECT_TRUE(covers(nav, {-5, 0, 5}));
}

TEST(NavBake, NothingWalkableMeansNoMesh) {
    eng::World world;
    auto& nav = NavSystem::ensure(world);
    eng::LogCapture log;
    EXPECT_FALSE(nav.rebuild());
    EXPECT_FALSE(nav.has_navmesh());
    EXPECT_EQ(log.lines().size(), 0u);  // a scene without navigation is no error

    // A surface too small for the agent is reported.
    nav_test::add_ground(world, {0.6f, 1, 0.6f});
    EXPECT_FALSE(nav.rebuild());
    EXPECT_TRUE(log.contains("was not baked"));
}

}  // namespace

namespace {

// Ground from the physics side: a static box collider marked walkable is baked; one left
// unmarked, or one on a rigid body, is not.
TEST(WalkableColliders, StaticWalkableCollidersBecomeGround) {
    eng::World world;
    auto add_box = [&](const char* name, eng::vec3 position, bool walkable, bool on_body) {
        auto& o = world.create_object(name);
        o.transform().set_position(position);
        if (on_body) o.add_component<eng::Rigidbody>().is_kinematic = true;
        auto& box = o.add_component<eng::BoxCollider>();
        box.size = {20, 1, 20};
        box.walkable = walkable;
        return &box;
    };
    add_box("Road", {0, -0.5f, 0}, true, false);
    add_box("Roof", {100, -0.5f, 0}, false, false);
    add_box("Truck", {-100, -0.5f, 0}, true, true);
    auto& nav = NavSystem::ensure(world);
    ASSERT_TRUE(nav.rebuild());
    EXPECT_TRUE(covers(nav, {0, 0, 0}));
    EXPECT_FALSE(covers(nav, {100, 0, 0}));
    EXPECT_FALSE(covers(nav, {-100, 0, 0}));
}

}  // namespace
