// Enemy and companion spawning on the road, respawning enemies, one-shot movers and effects,
// weather variants, and the camera and slow-motion buttons of a level.
#include <gtest/gtest.h>

#include "engine/input/input_system.hpp"
#include "game/flow/CameraViews.hpp"
#include "game/flow/ViewButtons.hpp"
#include "game/flow/ins_enemy.hpp"
#include "game/flow/ins_enemy1.hpp"
#include "game/flow/institaed_object.hpp"
#include "game/flow/mmode2.hpp"
#include "game/flow/mmode3.hpp"
#include "game/flow/object_off.hpp"
#include "game/frontend/mainmenucontroller.hpp"
#include "level_fixture.hpp"
#include "platform/physics.hpp"
#include "platform/vehicles.hpp"

namespace {

using level_test::TaggedTemplate;

// A level with four spawn triggers along the road and a car of each tag to drive into them.
class Spawning : public level_test::LevelWorld {
protected:
    // Raw pointers into the world's objects. The scene builder below sets these members again on
    // each load of "Mode1", so a test must read them afresh after a reload and not keep copies
    // from before it.
    std::vector<ins_enemy*> triggers;
    // The two player colliders differ in the case of their tag: this one is tagged "player",
    // capital_player is tagged "Player". Tag matching is case sensitive, and the two kinds of
    // spawn trigger each answer to a different one.
    eng::Collider* player = nullptr;
    eng::Collider* capital_player = nullptr;
    eng::Collider* enemy = nullptr;

    Spawning() {
        // Registered as a builder and not run here: opening or reloading "Mode1" calls it, which
        // is why options can still be changed in a test before open_level().
        scenes->scenes["Mode1"] = [this](eng::World& w) {
            // Has to come first, because scene.controller is used a few lines down.
            level_test::build_level(w, scene, options);
            eng::World::CreationBatch batch(w);
            // Three templates for four triggers, so the fourth spawn has to wrap round to Enemy0.
            scene.controller->Enemy_AI = {std::make_shared<TaggedTemplate>("Enemy0", "Enemy"),
                                          std::make_shared<TaggedTemplate>("Enemy1", "Enemy"),
                                          std::make_shared<TaggedTemplate>("Enemy2", "Enemy")};
            // Without this a reload would append, and triggers[0] to triggers[3] would still point
            // into the scene that was left.
            triggers.clear();
            for (int i = 0; i < 4; ++i) {
                auto& t = w.create_object("Trigger" + std::to_string(i));
                // The triggers stand at z = 50, 100, 150 and 200.
                t.transform().set_position({0, 0, 50.0f * static_cast<float>(i + 1)});
                t.add_component<eng::BoxCollider>().is_trigger = true;
                triggers.push_back(&t.add_component<ins_enemy>());
            }
            player = &car(w, "Player", "player");
            capital_player = &car(w, "TurretTarget", "Player");
            enemy = &car(w, "EnemyCar", "Enemy");
        };
    }

    // A tagged collider is enough to stand for a car, since the tests hand it straight to
    // trigger_enter() and nothing has to drive into the box.
    static eng::Collider& car(eng::World& w, const char* name, const char* tag) {
        auto& o = w.create_object(name);
        o.set_tag(tag);
        return o.add_component<eng::BoxCollider>();
    }

    // The name of every object with that tag, in creation order.
    std::vector<std::string> names(const char* tag) const {
        std::vector<std::string> out;
        for (auto* o : world->find_all_with_tag(tag)) out.push_back(o->name());
        return out;
    }
};

TEST_F(Spawning, FourTriggersSpawnTemplatesZeroOneTwoZeroAndARestartBeginsAgain) {
    open_level();
    seconds(0.5);  // the level's own companion has come in
    // Taken as a baseline so that the check below looks at the four new companions, whatever
    // number the level brought in itself.
    const std::size_t companions_at_start = names("Team").size();
    for (ins_enemy* t : triggers) t->trigger_enter(*player);
    // EnemyCar comes first because the scene builder made it. The other four follow in the order
    // the triggers were entered.
    EXPECT_EQ(names("Enemy"), (std::vector<std::string>{"EnemyCar", "Enemy0", "Enemy1", "Enemy2", "Enemy0"}));
    const auto team = names("Team");
    ASSERT_EQ(team.size(), companions_at_start + 4);
    EXPECT_EQ(std::vector<std::string>(team.end() - 4, team.end()),
              (std::vector<std::string>{"Companion0", "Companion1", "Companion2", "Companion0"}));
    // The index goes 0, 1, 2, 0 over the four spawns, so it is left at 1 for the next one.
    EXPECT_EQ(ins_enemy::randomno, 1);
    // The companion stands 5 to the side and 10 back of its trigger, along the world axes.
    eng::GameObject* first = triggers[0]->current_car.get();
    ASSERT_TRUE(first);
    // Trigger 0 stands at (0, 0, 50), which gives x = 0 + 5 and z = 50 - 10.
    EXPECT_EQ(first->transform().position(), eng::vec3(5, 0, 40));
    EXPECT_FALSE(triggers[0]->game_object().get_component<eng::BoxCollider>()->enabled()) << "fires once";

    world->load_scene("Mode1");  // the level's Restart
    frames(1);
    // randomno is static and so outlives the triggers. Replacing the objects would not bring it
    // back to 0, so the restart has to reset it.
    EXPECT_EQ(ins_enemy::randomno, 0);
    // The third trigger is entered first on purpose. It gets Enemy0, which shows that the template
    // follows the shared counter and not the trigger's place on the road.
    triggers[2]->trigger_enter(*player);
    EXPECT_EQ(names("Enemy").back(), "Enemy0");
}

TEST_F(Spawning, TheCompanionBlinksThenTheTriggerRetires) {
    open_level();
    seconds(3);  // past the level companion's own blink
    triggers[0]->trigger_enter(*player);
    // Kept before time passes, so the companion can still be checked at 2.8 s, when its trigger
    // has already been switched off.
    eng::ObjectRef companion = triggers[0]->current_car;
    struct Moment {
        double at;
        bool companion_shown, trigger_live;
    };
    // Times count from the moment of entry. The companion is hidden somewhere between 1.9 and 2.1
    // s and back between 2.6 and 2.8 s, and within that last interval the trigger goes inactive
    // too.
    const Moment moments[] = {{1.9, true, true}, {2.1, false, true}, {2.6, false, true}, {2.8, true, false}};
    double now = 0;
    for (const Moment& m : moments) {
        // Runs just the difference to the previous moment: 1.9, then 0.2, 0.5 and 0.2 seconds.
        seconds(m.at - now);
        now = m.at;
        SCOPED_TRACE(m.at);
        EXPECT_EQ(companion->active_self(), m.companion_shown);
        EXPECT_EQ(triggers[0]->game_object().active_self(), m.trigger_live);
    }
}

TEST_F(Spawning, OnlyTheRightTagSetsOffEachKindOfTrigger) {
    open_level();
    const std::size_t enemies = names("Enemy").size();
    triggers[0]->trigger_enter(*enemy);
    triggers[0]->trigger_enter(*capital_player);
    EXPECT_EQ(names("Enemy").size(), enemies) << "ins_enemy answers to \"player\" only";
    EXPECT_TRUE(triggers[0]->game_object().get_component<eng::BoxCollider>()->enabled()) << "and stays live";
    // A refused entry must not use up a template, or the next real spawn would skip one.
    EXPECT_EQ(ins_enemy::randomno, 0);

    eng::GameObject* spawner;
    {
        eng::World::CreationBatch batch(*world);
        spawner = &world->create_object("SideRoad");
        // The marker is a child of the spawner and is set in no field. The ambusher has to appear
        // at the marker's (7, 0, 3), while the spawner itself is given no position.
        auto& marker = world->create_object("Marker", &spawner->transform());
        marker.transform().set_position({7, 0, 3});
        spawner->add_component<ins_enemy1>().Enemy_Genrator = std::make_shared<TaggedTemplate>("Ambusher", "Enemy");
    }
    auto& side = *spawner->get_component<ins_enemy1>();
    side.trigger_enter(*player);
    EXPECT_TRUE(spawner->active_self()) << "ins_enemy1 answers to \"Player\" only";
    side.trigger_enter(*capital_player);
    EXPECT_EQ(names("Enemy").back(), "Ambusher");
    EXPECT_EQ(world->find_all_with_tag("Enemy").back()->transform().position(), eng::vec3(7, 0, 3));
    // This kind retires at once, whereas ins_enemy first disables its collider and stays active
    // until the companion's blink is over.
    EXPECT_FALSE(spawner->active_self());
}

// A removed enemy is replaced while at least two more counted kills are needed.
TEST_F(Spawning, ARemovedEnemyIsReplacedUntilTheNextKillWouldMeetTheTarget) {
    // Must be set before open_level(), because the scene builder passes options on to
    // build_level().
    options.kill_targets = {5, 5, 5};
    open_level();
    struct Case {
        int kills;
        bool replaced;
    };
    // With a target of 5, 3 kills leave two to go and the enemy is replaced. At 4 kills the next
    // one would reach 5, so no replacement comes.
    for (Case k : {Case{3, true}, Case{4, false}}) {
        SCOPED_TRACE(k.kills);
        // The counter is set by hand, so each case tests the rule at an exact number of kills.
        scene.kills->counter_enemies = k.kills;
        eng::GameObject* doomed;
        {
            eng::World::CreationBatch batch(*world);
            doomed = &world->create_object("Target");
            doomed->transform().set_position({3, 0, 9});
            doomed->add_component<institaed_object>().respwan_obj = std::make_shared<TaggedTemplate>("Respawned", "Enemy");
        }
        // Target carries no "Enemy" tag, so removing it does not lower this count and a
        // replacement shows as exactly one more.
        const std::size_t before = names("Enemy").size();
        world->destroy(*doomed);
        frames(1);
        EXPECT_EQ(names("Enemy").size(), before + (k.replaced ? 1 : 0));
        if (k.replaced) {
            EXPECT_EQ(world->find_all_with_tag("Enemy").back()->transform().position(), eng::vec3(3, 0, 9));
        }
    }
}

// Counts what it builds: a replacement made during an unload would vanish with the scene, so
// only the count shows it was made.
class CountingTemplate : public TaggedTemplate {
public:
    using TaggedTemplate::TaggedTemplate;
    // Mutable because build() is const in the base class and still has to count.
    mutable int built = 0;
    eng::GameObject& build(eng::World& world) const override {
        ++built;
        return TaggedTemplate::build(world);
    }
};

TEST_F(Spawning, AnEnemyGoingWithItsUnloadingSceneLeavesNoReplacement) {
    // The target is far above the kills scored here, so the kill rule would allow a replacement
    // and cannot be the reason that none is made.
    options.kill_targets = {9, 9, 9};
    open_level();
    auto replacement = std::make_shared<CountingTemplate>("Respawned", "Enemy");
    {
        eng::World::CreationBatch batch(*world);
        world->create_object("Target").add_component<institaed_object>().respwan_obj = replacement;
    }
    world->load_scene("MainMenu");
    frames(1);
    // Proves that the scene really changed. Otherwise a count of 0 could just mean that nothing
    // was unloaded.
    EXPECT_EQ(world->scene_name(), "MainMenu");
    EXPECT_EQ(replacement->built, 0) << "nothing was made on the way out";
    EXPECT_FALSE(world->find_path("Respawned"));
}

TEST_F(Spawning, AnEffectSwitchesItselfOffOneSecondAfterEachEnableAndWaitsWhilePaused) {
    open_level();
    eng::GameObject* flash;
    {
        eng::World::CreationBatch batch(*world);
        flash = &world->create_object("Flash");
        flash->add_component<object_off>();
    }
    seconds(0.9);
    EXPECT_TRUE(flash->active_self());
    seconds(0.2);
    EXPECT_FALSE(flash->active_self());
    // Enabling it again has to start a fresh second. The pause then covers twice that delay
    // without using up any of it.
    flash->set_active(true);
    world->set_time_scale(0);
    seconds(2);
    EXPECT_TRUE(flash->active_self()) << "paused game time";
    world->set_time_scale(1);
    seconds(1.1);
    EXPECT_FALSE(flash->active_self());
}

// ---------------- weather ----------------

struct WeatherCase {
    // The value put into mainmenucontroller::select_weather. The same number can mean different
    // things to the two components.
    int weather;
    // Chooses the component under test: mmode3 when true, mmode2 when false.
    bool mode3;
    // The expected outcome. Desert also means that the tree and the bush are hidden.
    bool desert, rain, snow;
};

class Weather : public ::testing::TestWithParam<WeatherCase> {};

TEST_P(Weather, EachValueGivesItsVariant) {
    const WeatherCase k = GetParam();
    // select_weather is static, so state is cleared before it is set here and again at the end, to
    // keep one case from leaking into the next test.
    eng::ClassState::reset_all();
    mainmenucontroller::select_weather = k.weather;
    eng::World world;
    auto desert = std::make_shared<eng::Material>();
    desert->name = "Desert";
    auto grass = std::make_shared<eng::Material>();
    grass->name = "Grass";
    eng::MeshRenderer* ground;
    eng::MeshRenderer* other_grass;
    eng::GameObject *rain, *snow, *tree, *bush;
    {
        eng::World::CreationBatch batch(world);
        ground = &world.create_object("Ground").add_component<eng::MeshRenderer>();
        ground->set_material(grass);
        other_grass = &world.create_object("Lawn").add_component<eng::MeshRenderer>();
        // Both renderers share one grass material. If the component altered that material instead
        // of giving the ground another, the lawn would change as well.
        other_grass->set_material(grass);
        rain = &world.create_object("Rain");
        snow = &world.create_object("Snow");
        // Rain and snow start switched off, so whichever is active after the step was turned on by
        // the component.
        rain->set_active(false);
        snow->set_active(false);
        tree = &world.create_object("Tree");
        bush = &world.create_object("Bush");
        auto& o = world.create_object("Weather");
        if (k.mode3) {
            auto& m = o.add_component<mmode3>();
            m.ground_tx = ground, m.desert_materail = desert, m.rain_ob = *rain, m.Snow_ob = *snow, m.off_objs = {*tree, *bush};
        } else {
            auto& m = o.add_component<mmode2>();
            // mmode2 is handed no snow object, so snow has to stay off in its cases.
            m.ground_tx = ground, m.desert_materail = desert, m.rain_ob = *rain, m.off_objs = {*tree, *bush};
        }
    }
    world.step(1.0 / 60);
    EXPECT_EQ(ground->material()->name, k.desert ? "Desert" : "Grass");
    EXPECT_EQ(other_grass->material()->name, "Grass") << "only the ground renderer changes";
    EXPECT_EQ(tree->active_self(), !k.desert);
    EXPECT_EQ(bush->active_self(), !k.desert);
    EXPECT_EQ(rain->active_self(), k.rain);
    EXPECT_EQ(snow->active_self(), k.snow);
    eng::ClassState::reset_all();
}

// For mmode2, 1 is desert, 2 is rain, and 0, 3 and 7 change nothing. For mmode3, 1 is desert, 2 is
// snow, 3 is desert with rain, and 0 and -1 change nothing.
INSTANTIATE_TEST_SUITE_P(Modes, Weather,
                         ::testing::Values(WeatherCase{0, false, false, false, false}, WeatherCase{1, false, true, false, false},
                                           WeatherCase{2, false, false, true, false}, WeatherCase{3, false, false, false, false},
                                           WeatherCase{7, false, false, false, false}, WeatherCase{0, true, false, false, false},
                                           WeatherCase{1, true, true, false, false}, WeatherCase{2, true, false, false, true},
                                           WeatherCase{3, true, true, true, false}, WeatherCase{-1, true, false, false, false}));

// ---------------- camera views and slow motion ----------------

class Views : public level_test::LevelWorld {
protected:
    eng::CarCamera* camera = nullptr;
    CameraViews* views = nullptr;
    ViewButtons* buttons = nullptr;
    // In creation order, so an index here matches the position in the tagged list that the buttons
    // walk.
    std::vector<eng::GameObject*> enemies;

    void build(int enemy_count) {
        open_level();
        eng::World::CreationBatch batch(*world);
        auto& cam = world->create_object("Camera");
        camera = &cam.add_component<eng::CarCamera>();
        views = &cam.add_component<CameraViews>();
        buttons = &world->create_object("ButtonPanel").add_component<ViewButtons>();
        // Enemies that came with the level lose their tag, which leaves exactly enemy_count cars
        // for the buttons to find.
        for (auto* o : world->find_all_with_tag("Enemy")) o->set_tag("Untagged");
        for (int i = 0; i < enemy_count; ++i) {
            auto& e = world->create_object("Enemy" + std::to_string(i));
            e.set_tag("Enemy");
            enemies.push_back(&e);
        }
    }
    // Index in enemies of the car the camera follows, or -1 when it follows something else.
    int followed_enemy() const {
        for (std::size_t i = 0; i < enemies.size(); ++i)
            if (camera->target.get() == enemies[i]) return static_cast<int>(i);
        return -1;
    }
};

TEST_F(Views, EnemyPressesWalkTheListDownFromTheLastAndResetTheModeCounter) {
    build(3);
    std::vector<int> shown;
    for (int press = 0; press < 4; ++press) {
        // Set to a nonzero value before each press, so the 0 afterwards is the work of that press.
        camera->mode_switches = 3;
        buttons->cameraon_Enemy();
        EXPECT_EQ(camera->mode_switches, 0);
        shown.push_back(followed_enemy());
    }
    // From 0 the counter wraps to the last position, otherwise it goes down by one. With three
    // enemies, four presses give 2, 1, 0 and 2 again.
    EXPECT_EQ(shown, (std::vector<int>{2, 1, 0, 2}));
    EXPECT_EQ(views->count, 2);
}

TEST_F(Views, WithNoEnemyThePressChangesNothingAndFewerEnemiesKeepTheView) {
    build(0);
    views->count = 2;
    camera->mode_switches = 3;
    buttons->cameraon_Enemy();
    EXPECT_EQ(views->count, 2);
    EXPECT_EQ(camera->mode_switches, 3);

    // Two enemies after the camera last showed position 2 of a longer list.
    for (int i = 0; i < 2; ++i) {
        eng::World::CreationBatch batch(*world);
        auto& e = world->create_object("Late" + std::to_string(i));
        e.set_tag("Enemy");
        enemies.push_back(&e);
    }
    // The next press steps from 3 down to 2, but two enemies fill only positions 0 and 1, so the
    // camera keeps its target. The press after that reaches 1, which is Late1.
    views->count = 3;
    eng::GameObject* before = camera->target.get();
    buttons->cameraon_Enemy();
    EXPECT_EQ(views->count, 2);
    EXPECT_EQ(camera->target.get(), before) << "position 2 names none of two";
    buttons->cameraon_Enemy();
    EXPECT_EQ(followed_enemy(), 1);
}

TEST_F(Views, TeamPressesUseTheirOwnCounter) {
    build(1);
    // The level's own companions would otherwise take part in the walk beside the two mates.
    for (auto* o : world->find_all_with_tag("Team")) o->set_tag("Untagged");
    std::vector<eng::GameObject*> team;
    {
        eng::World::CreationBatch batch(*world);
        for (int i = 0; i < 2; ++i) {
            team.push_back(&world->create_object("Mate" + std::to_string(i)));
            team.back()->set_tag("Team");
        }
    }
    buttons->cameraon_team();
    EXPECT_EQ(camera->target.get(), team[1]);
    buttons->cameraon_team();
    EXPECT_EQ(camera->target.get(), team[0]);
    // The first press wrapped count1 from 0 to 1 and the second brought it down to 0. The enemy
    // counter has not moved.
    EXPECT_EQ(views->count1, 0);
    EXPECT_EQ(views->count, 0);
}

TEST_F(Views, TheOwnCarButtonAndKeyBringTheViewBackAndKeepTheWalksPosition) {
    build(3);
    eng::GameObject* player = world->find_with_tag("player");
    ASSERT_NE(player, nullptr);
    buttons->cameraon_Enemy();
    EXPECT_EQ(followed_enemy(), 2);
    buttons->cameraon_player();
    EXPECT_EQ(camera->target.get(), player);
    EXPECT_EQ(views->viewed_tag, "");
    buttons->cameraon_Enemy();
    // Going back to the own car cleared viewed_tag but left the counter at 2, so this press steps
    // to 1 and does not start again from the last enemy.
    EXPECT_EQ(followed_enemy(), 1) << "the walk goes on from where it was";

    buttons->cameraon_team();
    auto& input = world->add_system(std::make_unique<eng::InputSystem>());
    input.key_down(CameraViews::own_car_key);
    frames(1);
    EXPECT_EQ(camera->target.get(), player);
}

// Every way a viewed car leaves the play: the view is back on the player's car a frame later,
// while a car that is still there keeps the view.
struct Departure {
    // Also becomes the suffix of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    // A plain function pointer, so the lambdas in the table below cannot capture anything.
    void (*leave)(eng::GameObject& car);
    bool view_returns;
};

// Views is already a fixture, so the parameter is added through WithParamInterface and not through
// TestWithParam.
class ViewedCarGone : public Views, public ::testing::WithParamInterface<Departure> {};

TEST_P(ViewedCarGone, TheViewReturnsToThePlayersCarByItself) {
    build(2);
    buttons->cameraon_Enemy();
    ASSERT_EQ(followed_enemy(), 1);
    // In the "Destroyed" case enemies[1] dangles from here on. Later checks may compare it but
    // must not dereference it.
    GetParam().leave(*enemies[1]);
    frames(2);
    eng::GameObject* player = world->find_with_tag("player");
    if (GetParam().view_returns) {
        EXPECT_EQ(camera->target.get(), player);
        EXPECT_EQ(views->viewed_tag, "");
    } else {
        EXPECT_EQ(followed_enemy(), 1);
        EXPECT_EQ(views->viewed_tag, "Enemy");
    }
}

// "StillDriving" is the control: it moves the car without removing it, so a view that returned to
// the player on any change would fail there.
INSTANTIATE_TEST_SUITE_P(
    Departures, ViewedCarGone,
    ::testing::Values(Departure{"Destroyed", [](eng::GameObject& car) { car.world().destroy(car); }, true},
                      Departure{"Hidden", [](eng::GameObject& car) { car.set_active(false); }, true},
                      Departure{"WreckedOutOfItsTag", [](eng::GameObject& car) { car.set_tag("Untagged"); }, true},
                      Departure{"StillDriving", [](eng::GameObject& car) { car.transform().set_position({4, 0, 9}); }, false}),
    [](const auto& departure) { return std::string(departure.param.name); });

TEST_F(Views, SlowMotionTogglesAndTheCountdownTickRestoresSpeedWithoutTheFlag) {
    build(0);
    buttons->Slowmo_cam();
    EXPECT_FLOAT_EQ(world->time_scale(), 0.5f);
    // The flag reads the opposite of its name: false means that the next press restores normal
    // speed, true that the next press slows the game.
    EXPECT_FALSE(buttons->slowmo);
    buttons->Slowmo_cam();
    EXPECT_FLOAT_EQ(world->time_scale(), 1);
    EXPECT_TRUE(buttons->slowmo);
    buttons->Slowmo_cam();
    // At half speed, 2.5 seconds of frames give 1.25 seconds of game time.
    seconds(2.5);  // at least one countdown tick in slowed game time
    EXPECT_FLOAT_EQ(world->time_scale(), 1);
    EXPECT_FALSE(buttons->slowmo) << "the next press restores normal speed";
    // The countdown left the flag at false, so this press takes the restoring branch and the speed
    // stays at 1. Slowing again needs one more press.
    buttons->Slowmo_cam();
    EXPECT_FLOAT_EQ(world->time_scale(), 1);
}

}  // namespace
