// Scene loading: deferred to the next frame, keep-alive objects, unknown and refused scenes.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "platform/log.hpp"
#include "probe.hpp"

namespace {

// Scene source kept in memory. A refused name gives an error text and null, an unknown name gives
// null with no text, and a known name gives an object whose build runs the registered function
// later.
class Scenes : public eng::SceneSource {
public:
    // The transparent comparison lets prepare look up a string_view without making a string first.
    std::map<std::string, std::function<void(eng::World&)>, std::less<>> builders;
    std::set<std::string, std::less<>> refused;

    std::unique_ptr<eng::PreparedScene> prepare(std::string_view name, std::vector<std::string>& errors) override {
        // Checked before the builders, so a refused scene such as "Broken" needs no builder of its
        // own.
        if (refused.count(name)) {
            errors.push_back(std::string(name) + ": broken on purpose");
            return nullptr;
        }
        auto it = builders.find(name);
        if (it == builders.end()) return nullptr;
        struct Prepared : eng::PreparedScene {
            std::function<void(eng::World&)> fn;
            void build(eng::World& w) override { fn(w); }
        };
        auto p = std::make_unique<Prepared>();
        // The function is copied, so the prepared scene does not point into the map.
        p->fn = it->second;
        return p;
    }
};

struct SceneLoading : ::testing::Test {
    eng::World world;
    std::shared_ptr<Scenes> scenes = std::make_shared<Scenes>();
    Journal journal;

    void SetUp() override {
        scenes->builders["First"] = [this](eng::World& w) { add_probe(w.create_object("first"), journal, "first"); };
        scenes->builders["Second"] = [this](eng::World& w) { add_probe(w.create_object("second"), journal, "second"); };
        // The order sets the build indices the tests use: First is 0, Second is 1 and Broken is 2.
        world.set_build_list({"First", "Second", "Broken"});
        world.set_scene_source(scenes);
        scenes->refused.insert("Broken");
        world.load_scene(0);
        // The request above waits for the next frame, so without this one the tests would start
        // with no scene.
        frame(world);
    }
};

TEST_F(SceneLoading, LoadTakesEffectAtTheStartOfTheNextFrame) {
    EXPECT_EQ(world.scene_name(), "First");
    ASSERT_TRUE(world.load_scene("Second"));
    EXPECT_EQ(world.scene_name(), "First") << "code after the request still runs in the old scene";
    EXPECT_NE(world.find_path("first"), nullptr);
    frame(world);
    EXPECT_EQ(world.scene_index(), 1);
    EXPECT_EQ(world.scene_name(), "Second");
    EXPECT_EQ(world.find_path("first"), nullptr);
    EXPECT_NE(world.find_path("second"), nullptr);
    // The old scene's behaviour was disabled and destroyed before the new one was created.
    auto destroyed = std::find(journal.begin(), journal.end(), "first.destroyed");
    auto created = std::find(journal.begin(), journal.end(), "second.created");
    // If "first.destroyed" is missing, find gives the end of the journal, which cannot come before
    // anything, so the check fails then too.
    EXPECT_LT(destroyed, created);
}

TEST_F(SceneLoading, KeepAliveObjectsSurvive) {
    auto& keeper = world.create_object("keeper");
    auto& child = world.create_object("child", &keeper.transform());
    world.keep_alive(child);  // marks the root
    world.load_scene(1);
    frame(world);
    EXPECT_NE(world.find_path("keeper/child"), nullptr);
    EXPECT_TRUE(world.is_kept_alive(child));
}

struct BadLoad {
    const char* what;
    std::function<bool(eng::World&)> request;
    const char* logged;
};

TEST_F(SceneLoading, UnknownOrRefusedScenesAreLoggedAndTheSceneStays) {
    const BadLoad cases[] = {
        {"unknown name", [](eng::World& w) { return w.load_scene("Nowhere"); }, "\"Nowhere\""},
        {"index past the list", [](eng::World& w) { return w.load_scene(7); }, "build index 7"},
        {"negative index", [](eng::World& w) { return w.load_scene(-1); }, "build index -1"},
        {"refused data", [](eng::World& w) { return w.load_scene("Broken"); }, "broken on purpose"},
    };
    for (const auto& c : cases) {
        eng::LogCapture log;
        c.request(world);
        // A request that was taken by mistake would show its effect only after a frame.
        frame(world);
        EXPECT_EQ(world.scene_name(), "First") << c.what;
        EXPECT_NE(world.find_path("first"), nullptr) << c.what;
        EXPECT_TRUE(log.contains(c.logged)) << c.what;
    }
}

TEST_F(SceneLoading, ClassWideValuesKeepTheirValuesAcrossLoads) {
    static int counter = 0;
    // Changed from 0 to 5 so that a load which reset it would show.
    counter = 5;
    world.load_scene(1);
    frame(world);
    EXPECT_EQ(counter, 5);
}

}  // namespace

namespace {

// An old-scene behaviour that leaves something behind when it goes.
struct LeavesDebris : eng::Behaviour {
    // Runs while the old scene is being taken down, so the new object appears in the middle of the
    // unload and must not slip into Second.
    void on_destroyed() override { world().create_object("debris"); }
};

TEST_F(SceneLoading, ObjectsMadeWhileTheOldSceneUnloadsGoWithIt) {
    world.create_object("wreck").add_component<LeavesDebris>();
    world.load_scene(1);
    frame(world);
    EXPECT_EQ(world.scene_name(), "Second");
    EXPECT_EQ(world.find_path("debris"), nullptr);
    EXPECT_NE(world.find_path("second"), nullptr);
}

}  // namespace
