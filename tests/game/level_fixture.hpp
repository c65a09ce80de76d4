/*
 * Puts a small three-level scene into a world from code and steps that world in fixed frames, so
 * tests can drive the level logic without scene files. The test class registers its scenes by
 * name; opening the level scene runs the builder with the options the test holds at that moment
 * and fills a struct of pointers to the parts. Options therefore have to be set before the level
 * is opened. The pointers refer to objects owned by the world, so they are good for the scene they
 * were filled from. Two helpers outside the class build linked triggers and tagged colliders for
 * tests that walk a car through them.
 */
#pragma once
// A gameplay scene built in code: level roots, start points, panels, a countdown and a kill
// objective, with the ad layer and a test analytics backend, for the level-spine tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/ads/local_ads.hpp"
#include "engine/analytics/test_analytics.hpp"
#include "game/flow/GamePlayController.hpp"
#include "game/flow/gp_manager.hpp"
#include "game/flow/leveltimer.hpp"
#include "platform/class_state.hpp"
#include "platform/log.hpp"
#include "platform/physics.hpp"
#include "platform/store.hpp"
#include "platform/ui.hpp"
#include "platform/world.hpp"
#include "scene_fixture.hpp"
#include "services_fixture.hpp"

namespace level_test {

// A template made in code: one object with a tag.
class TaggedTemplate : public eng::Template {
public:
    TaggedTemplate(std::string name, std::string tag) : name_(std::move(name)), tag_(std::move(tag)) {}
    const std::string& name() const override { return name_; }
    // Makes a new object in the given world on each call; the template itself holds just the two
    // strings and can be built from repeatedly.
    eng::GameObject& build(eng::World& world) const override {
        auto& o = world.create_object(name_);
        o.set_tag(tag_);
        return o;
    }

private:
    std::string name_, tag_;
};

// Borrowed pointers, filled by build_level. The timer and countdown_text are assigned only when
// the options ask for a timer, so a test without one must not follow them.
struct LevelScene {
    GamePlayController* controller = nullptr;
    leveltimer* timer = nullptr;
    gp_manager* kills = nullptr;
    std::vector<eng::GameObject*> levels;
    std::vector<eng::GameObject*> starts;
    eng::GameObject* complete_panel = nullptr;
    eng::Text* reward_text = nullptr;  // on the complete panel
    eng::GameObject* fail_panel = nullptr;
    eng::GameObject* watch_dialog = nullptr;
    eng::GameObject* watch_offer = nullptr;  // the fail panel's button that opens the dialog
    eng::Text* countdown_text = nullptr;
    eng::Text* kill_text = nullptr;
};

// Entry i of each table belongs to level i. With the defaults level 0 has 2 min 30 s and a target
// of 3 kills, level 1 has 1 min and 3 kills, level 2 has 5 s and 0 kills.
struct LevelOptions {
    bool play_mode = false;
    std::vector<int> minutes{2, 1, 0};
    std::vector<int> seconds{30, 0, 5};
    std::vector<int> kill_targets{3, 3, 0};
    bool with_timer = true;
};

// Builds the level scene into `world`; `scene` receives pointers to its parts.
inline void build_level(eng::World& world, LevelScene& scene, const LevelOptions& options) {
    // Lives until the function returns, so the objects below are created, switched off and wired
    // to each other within one batch.
    eng::World::CreationBatch batch(world);
    services_test::add_ad_layer(world);
    auto& root = world.create_object("Level");
    auto& c = root.add_component<GamePlayController>();
    scene.controller = &c;
    c.play_mode = options.play_mode;
    c.player_cars = {std::make_shared<TaggedTemplate>("PlayerCar0", "player"),
                     std::make_shared<TaggedTemplate>("PlayerCar1", "player")};
    c.Companion_Ai = {std::make_shared<TaggedTemplate>("Companion0", "Team"),
                      std::make_shared<TaggedTemplate>("Companion1", "Team"),
                      std::make_shared<TaggedTemplate>("Companion2", "Team")};
    // The fixture keeps one LevelScene across loads; without clearing, opening the level twice
    // would leave the old scene's pointers at the front of both lists.
    scene.levels.clear();
    scene.starts.clear();
    for (int i = 0; i < 3; ++i) {
        auto& level = world.create_object("Level" + std::to_string(i));
        level.set_active(false);
        auto& start = world.create_object("Start" + std::to_string(i));
        // The start points lie 10 m apart, at x 0, 10 and 20 with z 5, and are turned 90 degrees,
        // so a car's position tells which start was used and its rotation shows whether the turn
        // was taken over.
        start.transform().set_position({10.0f * static_cast<float>(i), 0, 5});
        start.transform().set_rotation(eng::math::euler({0, 90, 0}));
        c.Levels.push_back(level);
        c.player_positions.push_back(start);
        scene.levels.push_back(&level);
        scene.starts.push_back(&start);
    }
    scene.complete_panel = &world.create_object("CompletePanel");
    scene.fail_panel = &world.create_object("FailPanel");
    scene.watch_dialog = &world.create_object("WatchVideo");
    scene.watch_offer = &world.create_object("WatchOffer");
    auto& minimap = world.create_object("Minimap");
    for (auto* o : {scene.complete_panel, scene.fail_panel, scene.watch_dialog, scene.watch_offer, &minimap})
        o->set_active(false);
    c.level_complete = *scene.complete_panel;
    auto& reward = world.create_object("Reward");
    reward.transform().set_parent(&scene.complete_panel->transform());
    scene.reward_text = &reward.add_component<eng::Text>();
    // The promise the panel makes before a level is paid; a test can tell from this text whether
    // it was left standing or replaced.
    scene.reward_text->text = "+300 coins";
    c.reward_text = scene.reward_text;
    c.level_fail = *scene.fail_panel;
    c.Minimap = minimap;

    // Without a timer the dialog and the offer button still exist and stay off, but no leveltimer
    // refers to them.
    if (options.with_timer) {
        auto& label = world.create_object("Countdown");
        scene.countdown_text = &label.add_component<eng::Text>();
        scene.timer = &label.add_component<leveltimer>();
        scene.timer->time_given_min = options.minutes;
        scene.timer->time_given_Sec = options.seconds;
        scene.timer->watchvideodialog = *scene.watch_dialog;
        scene.timer->watch_offer = *scene.watch_offer;
    }
    auto& kills = world.create_object("Kills");
    scene.kills = &kills.add_component<gp_manager>();
    scene.kills->Enemies_Lenght = options.kill_targets;
    // Four environments beside three levels: this list is not indexed by level, unlike the kill
    // targets above.
    for (int i = 0; i < 4; ++i) {
        auto& env = world.create_object("Env" + std::to_string(i));
        env.set_active(false);
        scene.kills->Envs.push_back(env);
    }
    scene.kill_text = &world.create_object("KillCounter").add_component<eng::Text>();
    scene.kills->counter_player = scene.kill_text;
}

struct Chain {
    std::vector<eng::GameObject*> triggers;
};

// A chain of `length` triggers of one kind, only the first active, as a scene lays one out.
template <class Trigger>
Chain build_chain(eng::World& world, int length) {
    Chain chain;
    // Held until the return, so the links are set and the later triggers switched off before the
    // batch closes.
    eng::World::CreationBatch batch(world);
    for (int i = 0; i < length; ++i) {
        auto& o = world.create_object("Trigger" + std::to_string(i));
        o.add_component<Trigger>();
        chain.triggers.push_back(&o);
    }
    // Stops one short of the end: with length 3, trigger 0 points to 1 and 1 to 2, while 2 gets no
    // NextCheckPoint and so ends the chain. A length of 1 leaves a single active trigger.
    for (int i = 0; i + 1 < length; ++i) {
        chain.triggers[static_cast<std::size_t>(i)]->template get_component<Trigger>()->NextCheckPoint =
            *chain.triggers[static_cast<std::size_t>(i) + 1];
        chain.triggers[static_cast<std::size_t>(i) + 1]->set_active(false);
    }
    return chain;
}

// A collider on an object of its own with `tag`, to enter triggers with.
inline eng::Collider& car_collider(eng::World& world, const char* tag) {
    auto& car = world.create_object(std::string("Car-") + tag);
    car.set_tag(tag);
    return car.add_component<eng::BoxCollider>();
}

// One world per test, with local ads, test analytics and scenes made in code. The settings and
// class state it changes are process-wide, so the destructor has to put them back for the next
// test.
class LevelWorld : public ::testing::Test {
protected:
    LevelWorld() {
        // Static members survive from one test to the next in the same process; clearing them here
        // keeps a new world from meeting old instances.
        eng::ClassState::reset_all();
        eng::set_settings(eng::Settings::from_text(R"({"ads_test_device_id": "0123456789ABCDEF0123456789abcdef",
                                                      "placement_game_id": "7654321"})",
                                                   "test settings"));
        scenes = std::make_shared<CodeScenes>();
        scenes->add("Splash", [](eng::World& w) { w.create_object("Splash"); });
        scenes->add("MainMenu", [](eng::World& w) { w.create_object("Menu"); });
        // Captures the fixture and reads options when the scene loads, not when it is registered,
        // so a test may change them up to open_level.
        scenes->add("Mode1", [this](eng::World& w) { build_level(w, scene, options); });
        world = std::make_unique<eng::World>();
        analytics = &eng::analytics::install_test_analytics(*world);
        ads = &eng::ads::install_local_ads(*world);
        CodeScenes::install(scenes, *world);
    }
    ~LevelWorld() override {
        // The world goes first, while the test's settings and class state are still there for its
        // teardown; the reset at the end then clears what that teardown left.
        world.reset();
        eng::reload_settings();
        eng::ClassState::reset_all();
    }

    eng::Store& store() { return world->store(); }
    // Opens the level scene directly, as a level button would.
    void open_level(int level = 0, int group = 0) {
        // The same keys the menu writes when a level and an environment are chosen, stored before
        // the load so the scene finds them when it opens.
        store().set_int("Selected_level", level);
        store().set_int("environmentselectvalue", group);
        world->load_scene("Mode1");
        // A load waits for the next frame, so the scene is open only after this step.
        frames(1);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world->step(1.0 / 60.0);
    }
    // Rounds to the nearest frame at 60 per second: 2.1 s gives 126 frames, and a product that
    // lands just under a whole number does not lose one.
    void seconds(double s) { frames(static_cast<int>(s * 60.0 + 0.5)); }
    std::vector<std::string> events() const { return analytics->events(); }
    long count_event(const std::string& name) const {
        // Kept in a local so that begin and end come from the same container.
        auto all = analytics->events();
        return std::count(all.begin(), all.end(), name);
    }
    // Waits `s` seconds and one frame more: a tick at the end of a frame shows in the next one.
    void seconds_then_show(double s) {
        seconds(s);
        frames(1);
    }
    std::size_t ads_shown() const { return ads->ledger().shown().size(); }

    LevelOptions options;
    LevelScene scene;
    std::shared_ptr<CodeScenes> scenes;
    std::unique_ptr<eng::World> world;
    eng::analytics::TestAnalytics* analytics = nullptr;
    eng::ads::LocalAdsSystem* ads = nullptr;
};

}  // namespace level_test
