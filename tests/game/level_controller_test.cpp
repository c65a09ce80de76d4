// The level controller: set-up at start, the companion, completion and failure with their
// delays, payment and unlock, the once-per-run end, and the panel buttons.
#include <algorithm>
#include <functional>

#include "game/flow/ins_enemy.hpp"
#include "level_fixture.hpp"

namespace {

using level_test::LevelWorld;

// One row of the unlock table. The group counts from 0, and expected may also name another group's
// key to show that it was left alone.
struct UnlockCase {
    int group;
    int level;
    int stored;  // the group's unlock value before completion
    std::vector<std::pair<std::string, int>> expected;
};

class UnlockRule : public LevelWorld, public ::testing::WithParamInterface<UnlockCase> {};

TEST_P(UnlockRule, AdvancesOnlyTheChosenGroupFromItsHighestLevel) {
    const auto& c = GetParam();
    // Group indices start at 0 but the key names at 1, so group 0 reads and writes
    // "Unlock_levels1".
    const char* group_key[] = {"Unlock_levels1", "Unlock_levels2", "Unlock_levels3", "Unlock_levels4"};
    store().set_int(group_key[c.group], c.stored);
    open_level(c.level, c.group);
    // Called directly, without a completion, so the rule is tested apart from the pay and its
    // delay.
    scene.controller->Unlock_levels();
    for (const auto& [key, value] : c.expected) EXPECT_EQ(store().get_int(key), value) << key;
}

// The rows follow one rule: take the stored value, with negatives as 0, and add one only if it is
// not above the level played. Level 2 with 2 stored gives 3, with 1 stored gives 2, and with 5
// stored stays 5. For -5 at level 0 the value counts as 0 and becomes 1. INT32_MAX is above every
// level, so it is never incremented and cannot overflow.
INSTANTIATE_TEST_SUITE_P(
    Table, UnlockRule,
    ::testing::Values(
        UnlockCase{0, 0, 0, {{"Unlock_levels1", 1}, {"Unlock_levels2", 0}}},
        UnlockCase{1, 2, 2, {{"Unlock_levels2", 3}, {"Unlock_levels1", 0}}},
        UnlockCase{1, 2, 5, {{"Unlock_levels2", 5}}},            // replaying an earlier level unlocks nothing
        UnlockCase{2, 2, 2, {{"Unlock_levels3", 3}}},
        UnlockCase{2, 2, 1, {{"Unlock_levels3", 2}}},            // a stored value below the level rises by one only
        UnlockCase{0, 0, -5, {{"Unlock_levels1", 1}}},           // a negative value counts as 0: level 0 is open
        UnlockCase{1, 1, -1, {{"Unlock_levels2", 1}}},
        UnlockCase{3, 0, 0, {{"Unlock_levels4", 1}, {"Unlock_levels1", 0}}},  // the fourth group advances too
        UnlockCase{3, 1, 3, {{"Unlock_levels4", 3}}},
        UnlockCase{0, 2, INT32_MAX, {{"Unlock_levels1", INT32_MAX}}}));  // a value past every level stays

TEST_F(LevelWorld, StartSpawnsTheCarAtTheChosenStartAndActivatesThatLevel) {
    store().set_int("Selected_Car", 1);
    // The counter is static and outlives a scene, so a nonzero value is planted to make the reset
    // visible.
    ins_enemy::randomno = 2;  // left over from an earlier level
    open_level(2);
    EXPECT_EQ(ins_enemy::randomno, 0) << "the enemy spawn rotation starts again";
    auto* car = world->find_with_tag("player");
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->name(), "PlayerCar1");
    EXPECT_EQ(scene.controller->player_car.get(), car);
    // Start 2 stands at x 20, while the companion test finds start 1 at x 10, so the position
    // tells which start was used.
    EXPECT_NEAR(car->transform().position().x, 20, 1e-4);
    EXPECT_TRUE(eng::math::rotation_equals(car->transform().rotation(), scene.starts[2]->transform().rotation()));
    EXPECT_TRUE(scene.levels[2]->active_self());
    EXPECT_FALSE(scene.levels[0]->active_self());
    EXPECT_TRUE(scene.controller->Minimap->active_self());
    EXPECT_EQ(GamePlayController::gm.get(), scene.controller);
    EXPECT_EQ(world->time_scale(), 1.0f);
}

// The checks bracket each change: no companion at 0.05 s, present at 0.15 s, hidden at 1.15 s and
// back at 2.15 s.
TEST_F(LevelWorld, CompanionSpawnsAheadAlongWorldZAndBlinksOnce) {
    open_level(1);
    seconds(0.05);
    EXPECT_EQ(world->find_with_tag("Team"), nullptr);
    seconds(0.1);  // 0.15 s
    auto* companion = world->find_with_tag("Team");
    ASSERT_NE(companion, nullptr);
    // Either companion is accepted, so the test does not depend on which one is picked.
    EXPECT_TRUE(companion->name() == "Companion0" || companion->name() == "Companion1");
    eng::vec3 p = companion->transform().position();
    EXPECT_NEAR(p.x, 10, 1e-4) << "not along the start point's own forward axis";
    EXPECT_NEAR(p.z, 30, 1e-4);
    // The reference keeps hold of this one companion, so the later checks follow the same object
    // through its hidden phase instead of searching by tag again.
    eng::ObjectRef ref(companion);
    seconds(1.0);  // 1.15 s
    EXPECT_FALSE(ref->active_self());
    seconds(1.0);  // 2.15 s
    EXPECT_TRUE(ref->active_self());
}

TEST_F(LevelWorld, FreeDrivingSetsNothingUpButStillTakesOver) {
    options.play_mode = true;
    // The frozen clock and the nonzero spawn counter are planted before the scene opens. Seeing
    // 1.0 and 0 afterwards shows that the controller resets both even when it sets up no level.
    world->set_time_scale(0);
    ins_enemy::randomno = 1;
    open_level(0);
    EXPECT_EQ(ins_enemy::randomno, 0);
    // Well past the 0.15 s by which a normal level has its companion, so its absence is not just a
    // matter of timing.
    seconds(0.5);
    EXPECT_EQ(world->find_with_tag("player"), nullptr);
    EXPECT_EQ(world->find_with_tag("Team"), nullptr);
    EXPECT_FALSE(scene.levels[0]->active_self());
    EXPECT_FALSE(scene.controller->Minimap->active_self());
    EXPECT_EQ(world->time_scale(), 1.0f);
    EXPECT_EQ(GamePlayController::gm.get(), scene.controller);
}

TEST_F(LevelWorld, AStoredLevelOutOfRangeIsClampedWithAWarning) {
    // The capture has to exist before the level opens, because the warning is logged during the
    // opening.
    eng::LogCapture log;
    open_level(-4);
    EXPECT_TRUE(scene.levels[0]->active_self());
    EXPECT_TRUE(log.contains("Selected_level -4 is outside 0..2"));
}

// The spawned car is the saved choice as stored when a car has that index (ownership is the
// shop's business); a value no shop writes spawns the first car, which everyone owns, never the
// dearest one at the end of the row.
struct StoredCarCase {
    const char* what;
    std::function<void(eng::Store&)> store;
    const char* spawned;
    const char* warning;  // empty: none
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's description
// when a test fails, instead of the raw bytes of the struct.
void PrintTo(const StoredCarCase& c, std::ostream* os) { *os << c.what; }

class StoredCarChoice : public LevelWorld, public ::testing::WithParamInterface<StoredCarCase> {};

TEST_P(StoredCarChoice, AValueNoShopWritesSpawnsTheFirstCar) {
    const auto& c = GetParam();
    SCOPED_TRACE(c.what);
    // The row's function writes, or leaves out, the saved choice before the scene opens, since the
    // car is spawned during the opening.
    c.store(store());
    eng::LogCapture log;
    open_level(1);
    auto* car = world->find_with_tag("player");
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->name(), c.spawned);
    // An empty warning has the terminator as its first character. Such a row demands that the log
    // does not mention the key at all, not merely that one message is absent.
    if (*c.warning) {
        EXPECT_TRUE(log.contains(c.warning));
    } else {
        EXPECT_FALSE(log.contains("Selected_Car"));
    }
}

// The fixture has two cars, so 0..1 is the valid range and 2 is the first index outside it. The
// text row stores "1", which would be a valid index if it were parsed; it still has to give car 0,
// so text is not converted.
INSTANTIATE_TEST_SUITE_P(
    Table, StoredCarChoice,
    ::testing::Values(
        StoredCarCase{"never written", [](eng::Store&) {}, "PlayerCar0", ""},
        StoredCarCase{"in range and not owned", [](eng::Store& s) { s.set_int("Selected_Car", 1); }, "PlayerCar1", ""},
        StoredCarCase{"past the last car", [](eng::Store& s) { s.set_int("Selected_Car", 99); }, "PlayerCar0",
                      "Selected_Car 99 is outside 0..1; using 0"},
        StoredCarCase{"one past the last car", [](eng::Store& s) { s.set_int("Selected_Car", 2); }, "PlayerCar0",
                      "Selected_Car 2 is outside 0..1; using 0"},
        StoredCarCase{"negative", [](eng::Store& s) { s.set_int("Selected_Car", -5); }, "PlayerCar0",
                      "Selected_Car -5 is outside 0..1; using 0"},
        StoredCarCase{"text", [](eng::Store& s) { s.set_string("Selected_Car", "1"); }, "PlayerCar0",
                      "Selected_Car is not an integer; using 0"}),
    [](const ::testing::TestParamInfo<StoredCarCase>& p) {
        // GoogleTest allows only letters, digits and underscores in a parameter name, so "past the
        // last car" becomes "past_the_last_car". The descriptions must stay unique and free of
        // other punctuation.
        std::string name = p.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// A stored level outside the scene's tables is clamped once: the level played, the pay, the unlock
// rule and every event then agree on the same level.
struct StoredLevelCase {
    // stored is the raw saved value and played the level it is clamped to. The two unlock values
    // are those of the first group before and after completing the played level.
    int stored;
    int played;
    int unlock_before;
    int unlock_after;
};

class StoredLevelOutOfRange : public LevelWorld, public ::testing::WithParamInterface<StoredLevelCase> {};

TEST_P(StoredLevelOutOfRange, IsClampedOnceAndUsedEverywhere) {
    const auto& c = GetParam();
    eng::LogCapture log;
    store().set_int("Unlock_levels1", c.unlock_before);
    open_level(c.stored);
    EXPECT_TRUE(scene.levels[static_cast<std::size_t>(c.played)]->active_self());
    seconds(0.2);  // the companion is placed from the same start point
    scene.controller->Level_complete();
    // Just past the two-second completion delay, so the pay and the unlock have been made.
    seconds(2.1);
    const std::string number = std::to_string(c.played);
    EXPECT_EQ(count_event("level_started_LevelCompleted_" + number), 1) << ::testing::PrintToString(events());
    EXPECT_EQ(store().get_int("total_coins"), 300);
    EXPECT_EQ(store().get_int("Unlock_levels1"), c.unlock_after);
    scene.controller->Next();
    EXPECT_EQ(events().back(), "level_started_NextLevel_" + number);
    // One warning per reader of the saved level with a table of its own: the controller, the
    // countdown and the kill counter; the controller's later uses add none.
    std::size_t warnings = 0;
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // prefix test. Its result adds 0 or 1 to the count.
    for (const auto& line : log.texts())
        warnings += line.rfind("Selected_level " + std::to_string(c.stored) + " is outside", 0) == 0;
    EXPECT_EQ(warnings, 3u) << ::testing::PrintToString(log.texts());
    EXPECT_EQ(store().get_int("Selected_level"), c.stored) << "the saved choice itself is left alone";
}

// The unlock values show whether the clamped level reaches the unlock rule. With 40 stored, level
// 2 is played and 5 stays 5, while an unclamped 40 would raise it to 6. With -1 stored, level 0
// raises 0 to 1, while an unclamped -1 would unlock nothing.
INSTANTIATE_TEST_SUITE_P(Table, StoredLevelOutOfRange,
                         ::testing::Values(StoredLevelCase{-1, 0, 0, 1},  // level 0 is played and unlocks level 1
                                           StoredLevelCase{INT32_MIN, 0, 0, 1},
                                           StoredLevelCase{3, 2, 2, 3},   // past the end: the last level
                                           StoredLevelCase{40, 2, 5, 5}));

TEST_F(LevelWorld, FreeDrivingEventsNeverCarryANegativeLevel) {
    options.play_mode = true;
    open_level(-1);
    // Free driving activates no level, but its events still carry a number, so the clamp has to
    // apply in this mode too.
    scene.controller->Game_Pause();
    EXPECT_EQ(events().back(), "level_started_GamePause_0");
}

// "delay" is an operation by name, so a button binding or a script can reach it; only the one
// scheduled by the first completion of the run pays.
TEST_F(LevelWorld, DelayPaysOnlyForACompletion) {
    open_level(0);
    const eng::OperationInfo* delay = scene.controller->type().find_operation("delay");
    ASSERT_NE(delay, nullptr);
    eng::LogCapture log;
    // Nothing has been completed yet, so the call may only log: no coins, no unlock, no panel and
    // no frozen clock.
    delay->call(*scene.controller, {});
    EXPECT_EQ(store().get_int("total_coins"), 0);
    EXPECT_EQ(store().get_int("Unlock_levels1"), 0);
    EXPECT_FALSE(scene.complete_panel->active_self());
    EXPECT_EQ(world->time_scale(), 1.0f);
    EXPECT_TRUE(log.contains("delay without a completed level waiting for its pay"));

    scene.controller->Level_fail();
    // Longer than the half-second failure delay, so the call comes when the failure has already
    // run its course.
    seconds(1);
    delay->call(*scene.controller, {});
    EXPECT_EQ(store().get_int("total_coins"), 0) << "a failed level pays nothing";
    EXPECT_FALSE(scene.complete_panel->active_self());

    // A run ends only once and this one has failed, so the scene is loaded again for a run that
    // can be won. The frame after it lets the load take effect.
    world->load_scene("Mode1");
    frames(1);
    scene.controller->Level_complete();
    seconds(2.1);
    EXPECT_EQ(store().get_int("total_coins"), 300);
    for (int i = 0; i < 3; ++i) delay->call(*scene.controller, {});
    // The complete panel has frozen the clock. It is started again so that any payment still
    // scheduled would get its chance to run and show up in the coins.
    world->set_time_scale(1);
    seconds(3);
    EXPECT_EQ(store().get_int("total_coins"), 300) << "paid once per completion";
    EXPECT_EQ(store().get_int("Unlock_levels1"), 1);
}

// "delay_fail" is reachable by name too: a level in play, or one already won, shows no fail
// panel and keeps running; only a failure of this run shows it.
TEST_F(LevelWorld, DelayFailShowsThePanelOnlyForAFailure) {
    const eng::OperationInfo* delay_fail = nullptr;
    struct Case {
        const char* name;
        // Brings the run into the state under test just before the operation is called. The
        // lambdas capture nothing, so they convert to plain function pointers.
        void (*before)(GamePlayController&);
        bool panel;
    } cases[] = {{"in play", [](GamePlayController&) {}, false},
                 {"won", [](GamePlayController& g) { g.Level_complete(); }, false},
                 {"failed", [](GamePlayController& g) { g.Level_fail(); }, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open_level(0);
        delay_fail = scene.controller->type().find_operation("delay_fail");
        ASSERT_NE(delay_fail, nullptr);
        c.before(*scene.controller);
        // Counted after the preparation, because Level_fail reports an event itself. The
        // comparison below then sees only what the operation adds.
        const long failures = count_event("level_started_LevelFailed_0");
        eng::LogCapture log;
        // Called without waiting for the scheduled delay. A failed run shows its panel and freezes
        // at once, while a won run is still inside its two seconds and goes on at scale 1.
        delay_fail->call(*scene.controller, {});
        EXPECT_EQ(scene.fail_panel->active_self(), c.panel);
        EXPECT_EQ(world->time_scale(), c.panel ? 0.0f : 1.0f);
        EXPECT_EQ(log.contains("delay_fail without a failed level"), !c.panel);
        EXPECT_EQ(count_event("level_started_LevelFailed_0"), failures) << "no event of its own";
    }
}

TEST_F(LevelWorld, CompletionAsksForAnAdAtOnceAndPaysTwoSecondsLater) {
    open_level(0);
    std::size_t ads_before = ads_shown();
    scene.controller->Level_complete();
    EXPECT_EQ(ads_shown(), ads_before + 1);
    // Checked with ASSERT because calling back() on an empty list is undefined, so the test has to
    // stop here.
    ASSERT_FALSE(events().empty());
    EXPECT_EQ(events().back(), "level_started_LevelCompleted_0");
    // 1.9 s and then 2.1 s bracket the two-second delay. Panel, coins, unlock and frozen clock
    // must all be absent before it and present after it.
    seconds(1.9);
    EXPECT_FALSE(scene.complete_panel->active_self());
    EXPECT_EQ(store().get_int("total_coins"), 0);
    seconds(0.2);
    EXPECT_TRUE(scene.complete_panel->active_self());
    EXPECT_EQ(store().get_int("total_coins"), 300);
    EXPECT_EQ(store().get_int("Unlock_levels1"), 1);
    EXPECT_EQ(world->time_scale(), 0.0f);
}

TEST_F(LevelWorld, ALevelEndsOncePerRun) {
    open_level(0);
    scene.controller->Level_complete();
    // The repeated completion and the failure arrive before any frame has run, so the first report
    // must close the run at once and not only when its panel appears.
    scene.controller->Level_complete();
    scene.controller->Level_fail();
    // Outlasts both the completion and the failure delay, so a second payment or a fail panel
    // would have shown by now.
    seconds(3);
    EXPECT_EQ(store().get_int("total_coins"), 300) << "coins are paid once";
    EXPECT_EQ(store().get_int("Unlock_levels1"), 1);
    EXPECT_TRUE(scene.complete_panel->active_self());
    EXPECT_FALSE(scene.fail_panel->active_self()) << "no fail panel over the complete panel";
    std::size_t completions = count_event("level_started_LevelCompleted_0");
    EXPECT_EQ(completions, 1u);
}

TEST_F(LevelWorld, FailureShowsItsPanelHalfASecondLater) {
    open_level(0);
    scene.controller->Level_fail();
    EXPECT_EQ(events().back(), "level_started_LevelFailed_0");
    // 0.4 s and then 0.55 s bracket the half-second delay.
    seconds(0.4);
    EXPECT_FALSE(scene.fail_panel->active_self());
    seconds(0.15);
    EXPECT_TRUE(scene.fail_panel->active_self());
    EXPECT_EQ(world->time_scale(), 0.0f);
    EXPECT_EQ(store().get_int("total_coins"), 0);
}

// One panel button and its effects. The event field is only the middle of the reported name:
// "GamePause" on level 2 is expected as "level_started_GamePause_2".
struct ButtonCase {
    const char* name;
    void (*press)(GamePlayController&);
    const char* event;
    bool asks_for_ad;
    float time_scale_after;
    const char* scene_after;  // next frame
};

class PanelButtons : public LevelWorld, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(PanelButtons, DoTheirThingInOrder) {
    const auto& c = GetParam();
    open_level(2);
    // Starting from 0 makes the scale of 1 expected from the other buttons a change they had to
    // make themselves; Pause is the one that leaves the game frozen.
    world->set_time_scale(0);  // pressed on a frozen panel
    std::size_t ads_before = ads_shown();
    c.press(*scene.controller);
    EXPECT_EQ(events().back(), std::string("level_started_") + c.event + "_2");
    EXPECT_EQ(ads_shown(), ads_before + (c.asks_for_ad ? 1 : 0));
    EXPECT_EQ(world->time_scale(), c.time_scale_after);
    // Event, ad and time scale are checked straight after the press, but a scene change shows only
    // after the next frame.
    frames(1);
    EXPECT_EQ(world->scene_name(), c.scene_after);
    EXPECT_EQ(store().get_int("Selected_level"), 2) << "the chosen level stays";
}

// Home and Next both lead to the main menu, but only Home asks for an ad. Restart loads the same
// scene again, so its scene name stays "Mode1".
INSTANTIATE_TEST_SUITE_P(
    Handlers, PanelButtons,
    ::testing::Values(ButtonCase{"Home", [](GamePlayController& g) { g.Home(); }, "Home Screen", true, 1, "MainMenu"},
                      ButtonCase{"Restart", [](GamePlayController& g) { g.Restart(); }, "LevelRestart", true, 1, "Mode1"},
                      ButtonCase{"Next", [](GamePlayController& g) { g.Next(); }, "NextLevel", false, 1, "MainMenu"},
                      ButtonCase{"Pause", [](GamePlayController& g) { g.Game_Pause(); }, "GamePause", true, 0, "Mode1"},
                      ButtonCase{"Resume", [](GamePlayController& g) { g.Resume_game(); }, "GameResume", false, 1, "Mode1"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(LevelWorld, PauseHoldsPendingDelaysUntilResume) {
    open_level(0);
    scene.controller->Level_complete();
    seconds(1);
    scene.controller->Game_Pause();
    // These five seconds pass at time scale 0 and do not count. The completion delay has used 1 s
    // before the pause and gets 1.1 s after it, which takes it past two seconds.
    seconds(5);
    EXPECT_FALSE(scene.complete_panel->active_self());
    scene.controller->Resume_game();
    seconds(1.1);
    EXPECT_TRUE(scene.complete_panel->active_self());
}

}  // namespace

namespace {

using level_test::LevelWorld;

// panel_after is the end's own delay in seconds: 2.0 for a completion and 0.5 for a failure.
struct EndCase {
    const char* name;
    void (*end)(GamePlayController&);
    float panel_after;
};

class FinishedLevel : public LevelWorld, public ::testing::WithParamInterface<EndCase> {};

TEST_P(FinishedLevel, StaysFrozenWhateverPauseAndResumeSay) {
    const auto& c = GetParam();
    open_level(0);
    c.end(*scene.controller);
    // The extra 0.1 s brings the run just past the moment its result panel freezes the game, which
    // the assertion below requires before the real check starts.
    seconds(c.panel_after + 0.1);
    ASSERT_EQ(world->time_scale(), 0.0f);
    // A copy, because the label's current text is compared with it after more time has run.
    std::string shown = scene.countdown_text->text;
    // Once the result is shown both calls have to be ignored entirely: the clock stays at 0 and
    // neither one reports an event.
    scene.controller->Game_Pause();
    scene.controller->Resume_game();
    EXPECT_EQ(world->time_scale(), 0.0f) << "Resume behind a result panel unfreezes nothing";
    seconds_then_show(3);
    EXPECT_EQ(scene.countdown_text->text, shown) << "the countdown holds";
    EXPECT_EQ(count_event("level_started_GameResume_0"), 0);
    EXPECT_EQ(count_event("level_started_GamePause_0"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, FinishedLevel,
    ::testing::Values(EndCase{"Completed", [](GamePlayController& g) { g.Level_complete(); }, 2.0f},
                      EndCase{"Failed", [](GamePlayController& g) { g.Level_fail(); }, 0.5f}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct LeaveCase {
    const char* name;
    void (*leave)(GamePlayController&);
    const char* scene_after;
};

class LeavingAWonLevelEarly : public LevelWorld, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeavingAWonLevelEarly, KeepsItsCoinsAndUnlockOnce) {
    const auto& c = GetParam();
    // A starting balance shows that the pay is added to the coins and does not replace them: 50 +
    // 300 = 350.
    store().set_int("total_coins", 50);
    open_level(0);
    scene.controller->Level_complete();
    seconds(1.0);  // the result panel is still a second away
    ASSERT_EQ(store().get_int("total_coins"), 50);
    // Leaving cannot wait for the scheduled payment, since the scene is about to go. The coins and
    // the unlock have to be stored before this call returns.
    c.leave(*scene.controller);
    EXPECT_EQ(store().get_int("total_coins"), 350);
    EXPECT_EQ(store().get_int("Unlock_levels1"), 1);
    frames(1);
    EXPECT_EQ(world->scene_name(), c.scene_after);
    // Runs well beyond the second that was left of the delay, so a payment that survived the scene
    // change would show as 650 coins.
    seconds(3);
    EXPECT_EQ(store().get_int("total_coins"), 350) << "paid once";
    EXPECT_EQ(store().get_int("Unlock_levels1"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, LeavingAWonLevelEarly,
    ::testing::Values(LeaveCase{"Home", [](GamePlayController& g) { g.Home(); }, "MainMenu"},
                      LeaveCase{"Restart", [](GamePlayController& g) { g.Restart(); }, "Mode1"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(LevelWorld, LeavingFromThePanelPaysNothingMoreAndLeavingAFailedLevelPaysNothing) {
    open_level(0);
    scene.controller->Level_complete();
    seconds(2.1);
    ASSERT_EQ(store().get_int("total_coins"), 300);
    // The delay has already paid by now, so the payment made on leaving early must not be repeated
    // here.
    scene.controller->Home();
    EXPECT_EQ(store().get_int("total_coins"), 300);
    frames(1);
    open_level(0);
    scene.controller->Level_fail();
    // Still inside the half-second failure window, so Restart leaves with the fail panel pending.
    // The coins and the unlock stay as the first, won run left them.
    seconds(0.2);
    scene.controller->Restart();
    EXPECT_EQ(store().get_int("total_coins"), 300);
    EXPECT_EQ(store().get_int("Unlock_levels1"), 1);
}

}  // namespace
