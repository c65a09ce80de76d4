// The scene rule that keeps the ad layer reachable from every scene that calls it.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/data/json_scene_source.hpp"
#include "game/flow/GamePlayController.hpp"
#include "game/services_fixture.hpp"
#include "platform/log.hpp"
#include "platform/validation.hpp"
#include "support/scratch_dir.hpp"

using namespace services_test;
using Strings = std::vector<std::string>;

// An adapter that starts after the ordinary behaviours, as a layer without its start order would.
class late_admobads : public admobads {};
// Registered with admobads as its base, so the rule finds it where it looks for an admobads. Only
// the start order differs, which puts it after the controller in the test that uses it.
ENG_TYPE(late_admobads, t.base<admobads>(); t.start_order(10);)

namespace {

// Keeps each failure in the order reported, so tests can check both the number of problems and
// which comes first.
class Collect : public eng::Validation {
public:
    Strings problems;
    void fail(std::string rule) override { problems.push_back(std::move(rule)); }
};

// Looks the rule up by its registered name once and keeps a copy for later calls. If no entry has
// that name the result is an empty rule, which tests as false; the first test asserts on that.
const eng::SceneRules::Rule& ad_rule() {
    static const eng::SceneRules::Rule rule = [] {
        for (auto& entry : eng::SceneRules::all())
            if (entry.name == "ad layer present") return entry.rule;
        return eng::SceneRules::Rule{};
    }();
    return rule;
}

class AdLayerRuleTest : public ServicesWorld {
protected:
    // Runs the rule alone on a hand-made scene description, without a loader or a frame. Objects
    // in `scene` are the scene's own; those in `kept` stand for ones that survived from an earlier
    // scene, and the rule treats the two lists differently.
    Strings check(const std::vector<eng::GameObject*>& scene, const std::vector<eng::GameObject*>& kept = {}) {
        eng::SceneCheck c;
        c.scene_name = "Level";
        c.file = "scenes/Level.json";
        c.objects.assign(scene.begin(), scene.end());
        c.kept_alive.assign(kept.begin(), kept.end());
        Collect v;
        ad_rule()(c, v);
        return v.problems;
    }
    // The lookup is by top-level path, so call this before moving the layer under a parent.
    eng::GameObject& layer_object() {
        add_ad_layer(*world);
        return *world->find_path("Ads");
    }
};

TEST_F(AdLayerRuleTest, ASceneWithACallerNeedsTheFacadeAndBothAdapters) {
    ASSERT_TRUE(ad_rule()) << "the rule is registered";
    auto& caller = world->create_object("Level");
    caller.add_component<showads>();

    Strings problems = check({&caller});
    // The caller is itself a showads, so the facade is present and only the two adapters are
    // missing.
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0],
              "\"Level\" (showads) calls the ad layer, but no admobads is in the scene or kept alive from an earlier one");
    EXPECT_NE(problems[1].find("no placementads"), std::string::npos);

    eng::GameObject& layer = layer_object();
    EXPECT_EQ(check({&caller, &layer}), Strings{}) << "in the scene";
    EXPECT_EQ(check({&caller}, {&layer}), Strings{}) << "kept alive";
}

TEST_F(AdLayerRuleTest, ASceneWithoutCallersNeedsNothing) {
    auto& plain = world->create_object("Road");
    EXPECT_EQ(check({&plain}), Strings{});
    // A layer kept alive does not make the scene a caller.
    EXPECT_EQ(check({&plain}, {&layer_object()}), Strings{});
}

TEST_F(AdLayerRuleTest, PartsThatNeverStartDoNotCount) {
    struct Case {
        const char* what;
        // Damages the finished layer in place. The second case switches off the parent and leaves
        // the layer's own flag alone, so the rule has to take ancestors into account.
        std::function<void(eng::GameObject&)> spoil;
        const char* problem;
    };
    for (const Case& c : {Case{"disabled adapter",
                               [](eng::GameObject& o) { o.get_component<admobads>()->set_enabled(false); },
                               "the admobads on \"Holder/Ads\" is disabled or on an inactive object"},
                          Case{"inactive parent", [](eng::GameObject& o) { o.transform().parent()->game_object().set_active(false); },
                               "the showads on \"Holder/Ads\" is disabled or on an inactive object"}}) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty world; objects from the previous case are gone, so
        // references are taken again below.
        fresh_world();
        auto& holder = world->create_object("Holder");
        eng::GameObject& layer = layer_object();
        // Moved only after layer_object has found it at the top level. From here its path is
        // "Holder/Ads", as the expected messages have it.
        layer.transform().set_parent(&holder.transform());
        c.spoil(layer);
        auto& caller = world->create_object("Menu");
        caller.add_component<showads>();
        Strings problems = check({&holder, &layer, &caller});
        // Stops here when nothing was reported, since the next line reads the first problem.
        ASSERT_FALSE(problems.empty());
        EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
    }
}

TEST_F(AdLayerRuleTest, TheGameFlowBehavioursCountAsCallers) {
    for (const char* type : {"GamePlayController", "mainmenucontroller"}) {
        SCOPED_TRACE(type);
        // GTEST_SKIP returns from the test body, so an unlinked type ends the test, not just this
        // round.
        if (!eng::TypeRegistry::find(type)) GTEST_SKIP() << type << " is not linked into this test";
        fresh_world();
        auto& caller = world->create_object("Flow");
        caller.set_active(false);  // the rule reads the data; the behaviour need not run
        ASSERT_NE(caller.add_component(type), nullptr);
        Strings problems = check({&caller});
        // Neither type is a facade, so showads is missing as well as both adapters: three
        // problems, against two for a lone showads.
        ASSERT_EQ(problems.size(), 3u);
        // rfind with position 0 can match only at the start, so this checks how the message
        // begins.
        EXPECT_EQ(problems[0].rfind(std::string("\"Flow\" (") + type + ") calls the ad layer, but no showads", 0), 0u)
            << problems[0];
    }
}

// A level whose controller comes ahead of the ad layer in the scene: the layer still starts
// first, so the controller's start hides the banner instead of meeting an empty reference.
TEST_F(AdLayerRuleTest, ALevelControllerAheadOfTheAdLayerFindsItStarted) {
    // The local ad networks go in before the scene opens, so the layer finds them when it starts.
    install_ads();
    scenes->scenes["Level"] = [](eng::World& w) {
        eng::World::CreationBatch batch(w);
        // Created ahead of the layer on purpose: creation order alone would start the controller
        // first.
        w.create_object("GameController").add_component<GamePlayController>().play_mode = true;
        add_ad_layer(w);
    };
    eng::LogCapture log;
    open({"Level"});
    EXPECT_FALSE(log.contains("null reference")) << log.texts().size() << " lines";
    ASSERT_EQ(ledger().banners().size(), 1u);
    // Loaded but off screen shows that the banner was made and then hidden; a banner that never
    // loaded would also be off screen.
    EXPECT_TRUE(ledger().banners()[0]->loaded);
    EXPECT_FALSE(ledger().banners()[0]->on_screen()) << "the controller's start hid the banner";

    eng::GameObject* flow = world->find_path("GameController");
    eng::GameObject* layer = world->find_path("Ads");
    EXPECT_EQ(check({flow, layer}), Strings{}) << "the rule agrees";
}

TEST_F(AdLayerRuleTest, APartThatWouldStartAfterAStartCallerIsRefusedByItsGameName) {
    // The rule reads the data; no frame runs.
    auto& flow = world->create_object("GameController");
    flow.add_component<GamePlayController>().play_mode = true;
    auto& layer = world->create_object("Ads");
    // Stands in for the ordinary adapter. The other two parts are present and start in time, so
    // the start order is the only problem left to report.
    layer.add_component<late_admobads>();
    layer.add_component<placementads>();
    layer.add_component<showads>();
    // The message names admobads, the base type, and not late_admobads.
    Strings problems = check({&flow, &layer});
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], "\"GameController\" (GamePlayController) reaches the ad layer from its start, but the "
                           "admobads on \"Ads\" starts after it");
    // The same objects pass once the layer moves to the kept list, because start order matters
    // only between parts that start with this scene.
    EXPECT_EQ(check({&flow}, {&layer}), Strings{}) << "kept alive from an earlier scene, it has started already";
}

// Without the layer (a scene built past every check) the controller's empty reference is logged
// with the adapter's game name.
TEST_F(AdLayerRuleTest, AnEmptyAdLayerReferenceIsLoggedByTheGameName) {
    install_ads();
    scenes->scenes["Level"] = [](eng::World& w) {
        // The controller alone, with no layer; the scene is built in code, so no loader refuses it
        // first.
        w.create_object("GameController").add_component<GamePlayController>().play_mode = true;
    };
    eng::LogCapture log;
    open({"Level"});
    EXPECT_TRUE(log.contains("reference to a missing or destroyed admobads"));
    // typeid gives the compiler's own spelling of the class name, which should not reach the log
    // in place of the readable one.
    EXPECT_FALSE(log.contains(typeid(admobads).name()));
}

// The shipped scenes place the one AdLayer template; through the real loader a scene that places
// it loads, and one that leaves it out, or spoils its placement, is refused by name.
TEST(AdLayerTemplate, APlacedLayerLoadsAndAMissingOrSpoiledOneIsRefused) {
    // A caller with no adapters beside it. Cases that need a caller outside the template put this
    // first and append the template's placement after a comma.
    const std::string facade_alone = R"({ "name": "Menu", "components": [ { "type": "showads" } ] })";
    struct Case {
        const char* name;
        std::string objects;  // the scene's "objects" array
        const char* problem;  // "" when the scene must load
    };
    // The spoiled cases change the placement and not the template: entries under "components"
    // remove or disable one part of the placed copy, and "active" switches off the whole object.
    // Where no other caller is listed, the template's own showads is the caller, so the message
    // names "AdLayer".
    const Case cases[] = {
        {"placed", R"({ "id": "ad_layer", "instance": "@AdLayer" })", ""},
        {"placed after a caller", facade_alone + R"(, { "instance": "@AdLayer" })", ""},
        {"left out", facade_alone,
         "\"Menu\" (showads) calls the ad layer, but no admobads is in the scene or kept alive from an earlier one"},
        {"primary adapter removed", R"({ "instance": "@AdLayer", "components": [ { "type": "admobads", "remove": true } ] })",
         "\"AdLayer\" (showads) calls the ad layer, but no admobads is in the scene"},
        {"placement adapter disabled", R"({ "instance": "@AdLayer", "components": [ { "type": "placementads", "enabled": false } ] })",
         "the placementads on \"AdLayer\" is disabled or on an inactive object and never starts"},
        {"placed inactive", facade_alone + R"(, { "instance": "@AdLayer", "active": false })",
         "the admobads on \"AdLayer\" is disabled or on an inactive object and never starts"},
    };
    const std::filesystem::path shipped = std::filesystem::path(TR_SOURCE_DIR) / "assets" / "templates" / "AdLayer.json";
    // Checked once up front, so a moved or renamed template fails here and not as a copy error
    // inside each case.
    ASSERT_TRUE(std::filesystem::exists(shipped));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, holding just the template and one scene, so nothing from
        // the previous case can be loaded.
        test_support::ScratchDir dir("tr-ad-layer");
        std::filesystem::create_directories(dir / "scenes");
        std::filesystem::create_directories(dir / "templates");
        std::filesystem::copy_file(shipped, dir / "templates" / "AdLayer.json");
        test_support::write_file(dir / "scenes" / "Level.json", R"({ "scene": "Level", "objects": [)" + c.objects + "] }");
        auto source = std::make_shared<eng::data::JsonSceneSource>(dir.path());
        std::vector<std::string> errors;
        // Only prepares the scene from its files; no world is created. A refusal shows as a null
        // result, with the reasons in `errors`.
        auto prepared = source->prepare("Level", errors);
        // Joined into one text because a refusal can carry several messages, and the expected one
        // may be in any of them.
        std::string all;
        for (auto& e : errors) all += e + "\n";
        if (*c.problem == 0) {
            EXPECT_NE(prepared, nullptr) << all;
        } else {
            // The null result alone could come from some unrelated mistake in the scene text, so
            // the expected reason is checked as well.
            EXPECT_EQ(prepared, nullptr);
            EXPECT_NE(all.find(c.problem), std::string::npos) << all;
            EXPECT_NE(all.find("Level.json"), std::string::npos) << "the refusal names the file:\n" << all;
        }
    }
}

}  // namespace
