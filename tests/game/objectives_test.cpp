// The kill objective and the checkpoint chains.
#include "game/flow/checkpoint.hpp"
#include "game/flow/checkpoint1.hpp"
#include "game/frontend/mainmenucontroller.hpp"
#include "level_fixture.hpp"
#include "platform/physics.hpp"

namespace {

using level_test::build_chain;
using level_test::car_collider;
using level_test::Chain;
using level_test::LevelWorld;

// Drives the level's win and fail conditions directly and checks the panels, coins and events that
// follow. Each test opens a level first, since the kill counter and the panels belong to that
// level, then reports kills or enters triggers by hand. Panels are checked only after some
// simulated seconds have passed.
TEST_F(LevelWorld, KillCounterCompletesOnceAtTheTarget) {
    eng::LogCapture log;
    open_level(0);  // target 3
    // One kill more than the target, so the fourth would expose a second completion, as extra
    // coins or a second event.
    for (int kill = 1; kill <= 4; ++kill) {
        gp_manager::instance->Kill_Counter();
        EXPECT_EQ(scene.kill_text->text, std::to_string(kill));
    }
    EXPECT_EQ(log.count("3"), 4u) << "each kill writes the target to the log";
    seconds(2.5);
    EXPECT_TRUE(scene.complete_panel->active_self());
    EXPECT_EQ(store().get_int("total_coins"), 300);
    auto completions = count_event("level_started_LevelCompleted_0");
    EXPECT_EQ(completions, 1);
}

TEST_F(LevelWorld, AZeroKillTargetIsNeverReached) {
    open_level(2);
    for (int kill = 0; kill < 5; ++kill) gp_manager::instance->Kill_Counter();
    // Longer than the 2.5 seconds allowed for the completion panel above, so a late panel would be
    // caught.
    seconds(3);
    EXPECT_FALSE(scene.complete_panel->active_self());
}

TEST_F(LevelWorld, TheMenusModeChoiceActivatesItsEnvironment) {
    // The choice is class-wide and has to be set before the level opens, as the environment is
    // picked from it then.
    mainmenucontroller::mode_env = 2;
    open_level(0);
    EXPECT_TRUE(scene.kills->Envs[2]->active_self());
    EXPECT_FALSE(scene.kills->Envs[0]->active_self());
}

TEST_F(LevelWorld, OutOfRangeModeAndLevelAreClampedForTheObjective) {
    eng::LogCapture log;
    mainmenucontroller::mode_env = 9;
    // Both values are out of range at once: mode 9 falls back to 3 and level 7 to 2, each with its
    // own log line.
    open_level(7);  // past the kill table's three entries
    EXPECT_TRUE(scene.kills->Envs[3]->active_self());
    EXPECT_EQ(scene.kills->no_kills, 0) << "the last entry's target";
    EXPECT_TRUE(log.contains("mode_env 9 is outside 0..3"));
    EXPECT_TRUE(log.contains("Selected_level 7 is outside 0..2"));
}

TEST_F(LevelWorld, ThreeTriggerChainCompletesAtItsLastTrigger) {
    open_level(0);
    Chain chain = build_chain<checkpoint>(*world, 3);
    auto& player = car_collider(*world, "player");
    for (int i = 0; i < 3; ++i) {
        auto* t = chain.triggers[static_cast<std::size_t>(i)];
        ASSERT_TRUE(t->active_self()) << i;
        // Calls the handler directly instead of moving a car through the collider, so the order of
        // passing is exact.
        t->get_component<checkpoint>()->trigger_enter(player);
        EXPECT_FALSE(t->active_self()) << "a passed trigger retires";
        // The last trigger has no successor to check; passing it completes the level instead.
        if (i < 2) {
            EXPECT_TRUE(chain.triggers[static_cast<std::size_t>(i) + 1]->active_self());
        }
    }
    seconds(2.1);
    EXPECT_TRUE(scene.complete_panel->active_self());
}

TEST_F(LevelWorld, OnlyThePlayerCarCountsAtACheckpoint) {
    open_level(0);
    Chain chain = build_chain<checkpoint>(*world, 2);
    // Tags are case-sensitive here: "Player" is turned away although "player" is the one that
    // counts. The first trigger has to stay active and the second inactive after each of them.
    for (const char* tag : {"Player", "Enemy", "Team", "Untagged"}) {
        chain.triggers[0]->get_component<checkpoint>()->trigger_enter(car_collider(*world, tag));
        EXPECT_TRUE(chain.triggers[0]->active_self()) << tag;
        EXPECT_FALSE(chain.triggers[1]->active_self()) << tag;
    }
}

TEST_F(LevelWorld, ASingleFailureTriggerFailsAtOnce) {
    open_level(0);
    Chain chain = build_chain<checkpoint1>(*world, 1);
    // With a chain of one, the first trigger is also the last, so a single entry is enough to fail
    // the level.
    chain.triggers[0]->get_component<checkpoint1>()->trigger_enter(car_collider(*world, "player"));
    EXPECT_FALSE(chain.triggers[0]->active_self());
    seconds(0.6);
    EXPECT_TRUE(scene.fail_panel->active_self());
}

}  // namespace
