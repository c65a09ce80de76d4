// Boot and scene flow: the splash opens the main menu after 3 s, keep-alive objects survive and
// their copies give way, and the currency accumulators of PlayerPrefManager.
#include <gtest/gtest.h>

#include <string_view>

#include "game/flow/donotdestroyonload.hpp"
#include "game/state/PlayerPrefManager.hpp"
#include "game/state/prefs_keys.hpp"
#include "platform/class_state.hpp"
#include "platform/log.hpp"
#include "platform/store.hpp"
#include "platform/world.hpp"
#include "scene_fixture.hpp"

namespace {

// Steps a small game at 60 frames a second and checks that the splash leads to the menu and that a
// kept object stays single across scene loads. Further tests cover PlayerPrefManager, whose
// balances are compared with the world's store, and what an empty store reads as. Class-wide state
// such as the registered instances outlives a world, so it is reset before any object is created;
// otherwise a test would start from the leftovers of the one before.
struct BootFlow : ::testing::Test {
    eng::World world;
    std::shared_ptr<CodeScenes> scenes = std::make_shared<CodeScenes>();

    void SetUp() override {
        eng::ClassState::reset_all();
        // The order of adding gives the scene index: Splash is 0 and MainMenu is 1.
        scenes->add("Splash", [](eng::World& w) { w.create_object("Splash").add_component("splash"); });
        scenes->add("MainMenu", [](eng::World& w) {
            // Every load of MainMenu makes another Keeper, which is where the copies come from.
            auto& keeper = w.create_object("Keeper");
            keeper.add_component("donotdestroyonload");
            w.create_object("Menu");
        });
        scenes->add("Level", [](eng::World& w) { w.create_object("Road"); });
        CodeScenes::install(scenes, world);
        world.load_scene(0);
    }
    void run_seconds(double seconds) {
        // Adding a half rounds to the nearest step, so a product just under a whole number does
        // not lose one: 2.9 s gives 174 steps.
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) world.step(1.0 / 60);
    }
};

TEST_F(BootFlow, SplashOpensTheMainMenuAfterThreeSecondsOfGameTime) {
    // 174 steps end short of the 180 that make 3 s, and 12 more pass it, so the test does not hang
    // on the exact frame.
    run_seconds(2.9);
    EXPECT_EQ(world.scene_index(), 0);
    run_seconds(0.2);
    EXPECT_EQ(world.scene_index(), 1);
    EXPECT_EQ(world.scene_name(), "MainMenu");
    run_seconds(5);
    EXPECT_EQ(world.scene_index(), 1) << "the splash is never shown again";
}

TEST_F(BootFlow, FrozenTimeHoldsTheSplash) {
    // The world is still stepped 600 times, but game time stands still.
    world.set_time_scale(0);
    run_seconds(10);
    EXPECT_EQ(world.scene_index(), 0);
}

TEST_F(BootFlow, ReturningToAKeepAliveSceneKeepsExactlyOneAndLogsOccurPerCopy) {
    eng::LogCapture log;
    run_seconds(3.1);
    ASSERT_EQ(world.scene_name(), "MainMenu");
    // Follows this one object, so it can be told from a later copy of the same name.
    eng::ObjectRef first_keeper(world.find_path("Keeper"));
    ASSERT_TRUE(first_keeper);
    // Three of the four loads are MainMenu, hence three copies and three "Occur" lines. Ending on
    // MainMenu leaves one Menu and no Road.
    for (const char* next : {"MainMenu", "Level", "MainMenu", "MainMenu"}) {
        world.load_scene(next);
        run_seconds(0.1);
        ASSERT_EQ(world.scene_name(), next);
    }
    auto named = [&](std::string_view name) {
        int n = 0;
        for (auto* root : world.roots())
            if (root->name() == name) ++n;
        return n;
    };
    EXPECT_EQ(named("Keeper"), 1);
    EXPECT_EQ(named("Menu"), 1) << "everything else goes with its scene";
    EXPECT_EQ(named("Road"), 0);
    EXPECT_EQ(log.count("Occur"), 3u);
    EXPECT_TRUE(first_keeper) << "the first keeper lives on; the copies give way";
    ASSERT_TRUE(donotdestroyonload::d);
    EXPECT_EQ(&donotdestroyonload::d->game_object(), first_keeper.get());
}

// Both components share one object, so removing the second one's object would take the kept one
// with it.
TEST(KeepAlive, ASecondCopyOnTheKeptObjectItselfRemovesNothing) {
    eng::ClassState::reset_all();
    eng::World world;
    eng::LogCapture log;
    auto& keeper = world.create_object("Keeper");
    keeper.add_component<donotdestroyonload>();
    keeper.add_component<donotdestroyonload>();
    eng::ObjectRef ref(keeper);
    world.step(1.0 / 60);
    EXPECT_TRUE(ref);
    EXPECT_EQ(log.count("Occur"), 0u);
}

struct PrefManager : ::testing::Test {
    eng::World world;
    void SetUp() override { eng::ClassState::reset_all(); }
    PlayerPrefManager& add(const char* name) {
        return world.create_object(name).add_component<PlayerPrefManager>();
    }
};

TEST_F(PrefManager, RegistersTheFirstAndRemovesLaterCopies) {
    eng::LogCapture log;
    auto& first = add("first");
    auto& second = add("second");
    // Taken while the second copy still exists; after the step only this reference may be asked
    // about it.
    eng::ObjectRef second_object(second.game_object());
    world.step(1.0 / 60);
    EXPECT_EQ(PlayerPrefManager::_instance.get(), &first);
    EXPECT_FALSE(second_object);
    EXPECT_EQ(log.count("initialized PlayerPrefManager"), 1u);

    world.destroy(first.game_object());
    // The first must be gone before the third is added, or the third would count as a copy.
    world.step(1.0 / 60);
    auto& third = add("third");
    EXPECT_EQ(PlayerPrefManager::_instance.get(), &third) << "takes over once the first is gone";
}

TEST_F(PrefManager, AccumulatorsAddWithoutRangeChecks) {
    auto& p = add("p");
    EXPECT_EQ(p.GetGameCoins(), 0);
    // The setters add to the balance: coins go 100 - 30 = 70 and gems 7 + 3 = 10.
    p.SetGameReward(100, 5, 7);
    p.SetGameCoins(-30);
    p.SetGameGems(3);
    EXPECT_EQ(p.GetGameCoins(), 70);
    EXPECT_EQ(p.GetGameDiamonds(), 5);
    EXPECT_EQ(p.GetGameGems(), 10);
    EXPECT_EQ(world.store().get_int(keys::Coins), 70);
    // Written straight to the store, and the manager's next sum starts from it.
    world.store().set_int(keys::Coins, INT32_MAX);
    p.SetGameCoins(1);
    EXPECT_EQ(p.GetGameCoins(), INT32_MAX) << "a full balance stays full instead of turning negative";
    world.store().set_int(keys::Gems, INT32_MIN + 5);
    // The sum would fall 5 below the lowest int, so it stops there.
    p.SetGameGems(-10);
    EXPECT_EQ(p.GetGameGems(), INT32_MIN);
}

TEST(SavedKeys, FreshInstallReadsDefaults) {
    auto store = eng::make_memory_store();
    for (auto key : {keys::total_coins, keys::Selected_Car, keys::Selected_gun, keys::Selected_level,
                     keys::environmentselectvalue, keys::Unlock_levels1, keys::Unlock_levels2, keys::Unlock_levels3,
                     keys::Unlock_levels4})
        EXPECT_EQ(store->get_int(key), 0) << key;
    EXPECT_EQ(keys::unlock_car(0), "unlock_car0");
    EXPECT_EQ(keys::unlock_gun(12), "unlock_gun12");
}

}  // namespace
