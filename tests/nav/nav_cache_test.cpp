/*
 * Checks how NavSystem saves baked navigation meshes on disk and reads them back, by counting
 * bakes and cache loads. The fixture builds worlds over one temporary data directory; a test loads
 * a scene, steps the world once and then reads the counters. Worlds within a test share nothing
 * but the files in that directory, so a cache load in a fresh world shows that an earlier world
 * wrote them. The last tests cover a world with no data directory and the messages that the
 * navigation components' rules report.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "engine/nav/nav_cache.hpp"
#include "engine/nav/nav_system.hpp"
#include "nav/nav_test_support.hpp"
#include "platform/log.hpp"
#include "platform/reflect.hpp"

namespace {

using eng::NavSystem;
using eng::vec3;

// Two levels, each with a floor and a wall; "Arena2" differs only in where its wall stands.
struct SceneLoads : ::testing::Test {
    // Lives as long as the fixture, so worlds made one after another in a test see the same files,
    // while the next test starts with an emptied directory.
    nav_test::TempDir data{"cache"};

    // Returns a world with no scene loaded yet. The data directory, scenes and build list are all
    // in place before NavSystem is created, and the caller picks the scene with load().
    std::unique_ptr<eng::World> make_world(float arena2_wall_x = 5) {
        auto world = std::make_unique<eng::World>();
        world->set_data_dir(data.path());
        auto scenes = std::make_shared<nav_test::CodeScenes>();
        auto level = [](float wall_x) {
            // Captures wall_x by value because the builder is stored in the scene table and runs
            // after `level` has returned; a reference would dangle.
            return [wall_x](eng::World& w) {
                // The ground spans -15 to 15 in x and z, and the wall spans -10 to 10 in z. The
                // straight line from the car at x = -12 to the goal at x = 12 is therefore
                // blocked, with a way round at either end of the wall.
                nav_test::add_ground(w, {30, 1, 30});
                nav_test::add_obstacle(w, {wall_x, 1, 0}, {1, 2, 20});
                auto& car = w.create_object("Car");
                car.transform().set_position({-12, 0, 0});
                car.add_component<eng::NavMeshAgent>();
            };
        };
        scenes->scenes["Arena1"] = level(0);
        scenes->scenes["Arena2"] = level(arena2_wall_x);
        scenes->scenes["Empty"] = [](eng::World& w) { w.create_object("Nothing"); };
        world->set_scene_source(scenes);
        world->set_build_list({"Arena1", "Arena2", "Empty"});
        NavSystem::ensure(*world);
        return world;
    }

    // The step after the load comes before any counter is read. ASSERT_TRUE leaves just this
    // helper, so a failed load is reported but the calling test carries on.
    static void load(eng::World& world, const char* scene) {
        ASSERT_TRUE(world.load_scene(scene));
        world.step(1.0 / 60);
    }

    // Needs a scene with a "Car" that has an agent. Steps for at most 1200/60 = 20 simulated
    // seconds, then measures from the car's real position, so an agent that merely claims arrival
    // still fails the caller's check.
    static float drive_to_goal(eng::World& world) {
        auto* car = world.find_path("Car");
        auto* agent = car->get_component<eng::NavMeshAgent>();
        agent->set_destination({12, 0, 0});
        for (int i = 0; i < 1200; ++i) {
            world.step(1.0 / 60);
            // The remaining distance counts only once a path exists; without has_path() the loop
            // could stop before the agent has set off.
            if (agent->has_path() && agent->remaining_distance() <= 0.1f) break;
        }
        return eng::math::distance(car->transform().position(), vec3(12, 0, 0));
    }
};

TEST_F(SceneLoads, TheSecondLoadOfTheSameGeometryReadsTheCache) {
    auto world = make_world();
    // One reference serves every scene load, because the system belongs to the world and not to a
    // scene. It must not be used after world.reset().
    auto& nav = *NavSystem::find(*world);
    struct Step {
        const char* scene;
        int bakes;
        int cache_loads;
        bool navmesh;
    };
    // The expected counts are running totals. Arena1 and Arena2 bake once each (2 bakes), their
    // later loads come from the cache (2 loads), and Empty, which has no walkable surface, moves
    // neither counter and leaves no mesh.
    const Step steps[] = {
        {"Arena1", 1, 0, true},
        {"Arena2", 2, 0, true},
        {"Arena1", 2, 1, true},  // same content as the first load
        {"Empty", 2, 1, false},
        {"Arena2", 2, 2, true},
    };
    for (const auto& s : steps) {
        load(*world, s.scene);
        EXPECT_EQ(nav.bake_count(), s.bakes) << s.scene;
        EXPECT_EQ(nav.cache_load_count(), s.cache_loads) << s.scene;
        EXPECT_EQ(nav.has_navmesh(), s.navmesh) << s.scene;
    }
    // The cached mesh guides the agent just as the baked one did.
    EXPECT_LT(drive_to_goal(*world), 0.3f);

    // A new run with the same data directory bakes nothing.
    world.reset();
    auto next_run = make_world();
    load(*next_run, "Arena1");
    // This system is new and has its own counters, so one cache load with no bake can come only
    // from the file the first world left.
    EXPECT_EQ(NavSystem::find(*next_run)->bake_count(), 0);
    EXPECT_EQ(NavSystem::find(*next_run)->cache_load_count(), 1);
    EXPECT_LT(drive_to_goal(*next_run), 0.3f);
}

TEST_F(SceneLoads, ChangedGeometryBakesUnderANewKey) {
    std::uint64_t first_key = 0;
    {
        auto world = make_world(5);
        load(*world, "Arena2");
        // The key is copied out because the system that holds it is destroyed with its world at
        // the end of this block.
        first_key = NavSystem::find(*world)->key();
    }
    auto world = make_world(6);  // the designer moved the wall
    load(*world, "Arena2");
    auto& nav = *NavSystem::find(*world);
    EXPECT_EQ(nav.bake_count(), 1);
    EXPECT_EQ(nav.cache_load_count(), 0);
    EXPECT_NE(nav.key(), first_key);
    // The file name is the key as text, so the mesh for the moved wall lands beside the old one
    // and does not replace it.
    EXPECT_TRUE(std::filesystem::exists(data.path() / "navmesh" / (eng::nav_key_text(first_key) + ".navmesh")));
    EXPECT_TRUE(std::filesystem::exists(data.path() / "navmesh" / (eng::nav_key_text(nav.key()) + ".navmesh")));
}

TEST_F(SceneLoads, DamagedCacheFilesAreBakedAgainAndReplaced) {
    std::filesystem::path file;
    {
        auto world = make_world();
        load(*world, "Arena1");
        file = data.path() / "navmesh" / (eng::nav_key_text(NavSystem::find(*world)->key()) + ".navmesh");
    }
    ASSERT_TRUE(std::filesystem::exists(file));
    // Taken while the file is intact; it places the damage below and later serves to recognise a
    // properly rewritten file.
    const auto good_size = std::filesystem::file_size(file);
    struct Damage {
        const char* what;
        std::function<void()> apply;
        const char* warning;
    };
    const Damage damages[] = {
        {"truncated", [&] { std::filesystem::resize_file(file, good_size / 2); }, "truncated or damaged"},
        {"flipped byte",
         [&] {
             // Opening for both reading and writing keeps the existing content. Plain output mode
             // would empty the file and turn this case into a truncation.
             std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(static_cast<std::streamoff>(good_size - 10));
             f.put('\x5a');
         },
         "truncated or damaged"},
        {"foreign file", [&] { std::ofstream(file, std::ios::trunc) << "not a mesh"; }, "not a navigation mesh of this key"},
    };
    for (const auto& d : damages) {
        // The damage is done while no world is alive. Each round starts from the file that the
        // round before wrote again, so the cases do not add up.
        d.apply();
        // Must exist before the load, since the warning is logged while the cache file is being
        // read.
        eng::LogCapture log;
        auto world = make_world();
        load(*world, "Arena1");
        auto& nav = *NavSystem::find(*world);
        EXPECT_EQ(nav.bake_count(), 1) << d.what;
        EXPECT_TRUE(nav.has_navmesh()) << d.what;
        EXPECT_TRUE(log.contains(d.warning)) << d.what;
        // The same geometry gives a file of the same size, so this shows that the new bake was
        // written over the damaged file.
        EXPECT_EQ(std::filesystem::file_size(file), good_size) << d.what;
        EXPECT_LT(drive_to_goal(*world), 0.3f) << d.what;
    }
}

TEST(NavCacheWithoutDataDir, EveryLoadBakes) {
    eng::World world;
    auto scenes = std::make_shared<nav_test::CodeScenes>();
    scenes->scenes["Floor"] = [](eng::World& w) { nav_test::add_ground(w, {10, 1, 10}); };
    world.set_scene_source(scenes);
    world.set_build_list({"Floor"});
    // No data directory is set, so there is nowhere to keep a mesh, and the second load of the
    // same floor has to bake again: 1, then 2.
    auto& nav = NavSystem::ensure(world);
    for (int i = 1; i <= 2; ++i) {
        world.load_scene(0);
        world.step(1.0 / 60);
        EXPECT_EQ(nav.bake_count(), i);
    }
    EXPECT_EQ(nav.cache_load_count(), 0);
}

TEST(NavRules, SceneDataRules) {
    eng::World world;
    auto& o = world.create_object("Rules");
    struct Failures : eng::Validation {
        std::vector<std::string> rules;
        void fail(std::string rule) override { rules.push_back(std::move(rule)); }
    };
    // Runs the rules registered on the component's own type and returns their messages in the
    // order reported.
    auto check = [](const eng::Component& c) {
        Failures f;
        for (auto& rule : c.type().rules) rule(c, f);
        return f.rules;
    };
    auto& surface = o.add_component<eng::NavSurface>();
    auto& obstacle = o.add_component<eng::NavObstacle>();
    auto& agent = o.add_component<eng::NavMeshAgent>();
    // Default values must pass first, so that each message below can be put down to the field just
    // changed.
    EXPECT_TRUE(check(surface).empty());
    EXPECT_TRUE(check(obstacle).empty());
    EXPECT_TRUE(check(agent).empty());

    surface.shape = "disc";
    EXPECT_EQ(check(surface), std::vector<std::string>{"shape must be \"box\" or \"mesh\", not \"disc\""});
    surface.shape = "mesh";
    surface.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    // Breaks two rules at once: four indexes do not divide into threes, and the entry at position
    // 2 is 3 while the valid vertex indexes are 0 to 2. The trailing 0 is in range and adds no
    // message.
    surface.triangles = {0, 1, 3, 0};
    EXPECT_EQ(check(surface), (std::vector<std::string>{
        "triangles must hold three vertex indexes per triangle, got 4",
        "triangles/2: vertex index 3 is outside the 3 vertices"}));
    obstacle.size = {1, 0, 1};
    EXPECT_EQ(check(obstacle), std::vector<std::string>{"size must be greater than 0 along every axis"});
    // The bounds differ: a speed of 0 would pass, an acceleration of 0 does not, and a radius may
    // reach 4 but not 5.
    agent.speed = -1;
    agent.acceleration = 0;
    agent.radius = 5;
    EXPECT_EQ(check(agent), (std::vector<std::string>{"speed must be 0 or more", "acceleration must be greater than 0",
                                                      "radius must lie above 0 and at most 4"}));
}

}  // namespace
