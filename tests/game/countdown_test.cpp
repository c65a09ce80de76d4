// The level countdown: display format, ticks in game time, pause, time-out and the extension.
#include "level_fixture.hpp"

namespace {

using level_test::LevelWorld;

// Drives a level's countdown through simulated time and compares the text on screen with the clock
// it should show. The cases open a level by its index in a table of start times, let seconds pass,
// and read the display, the fail panel and the time scale together. The end of the clock and the
// panel are two separate moments, half a second apart, so waits that expect a panel run past both.
// The later cases follow the extra minute, granted after a time-out and refused after another kind
// of loss.
TEST(CountdownFormat, MinutesUnpaddedSecondsTwoDigits) {
    struct Case {
        int m, s;
        const char* shown;
    } cases[] = {{2, 5, "2:05"}, {12, 30, "12:30"}, {0, 0, "0:00"}, {1, 9, "1:09"}, {1, 10, "1:10"}, {0, 59, "0:59"}};
    for (auto& c : cases) EXPECT_EQ(leveltimer::format_time(c.m, c.s), c.shown);
}

TEST_F(LevelWorld, CountsDownOncePerSecondFromTheLevelsTableEntry) {
    open_level(0);  // 2:30
    EXPECT_EQ(scene.countdown_text->text, "2:30");
    seconds_then_show(1.0);
    EXPECT_EQ(scene.countdown_text->text, "2:29");
    // 1 s has already gone, so 149 of the 150 s are used and one second is left.
    seconds(148.0);
    EXPECT_EQ(scene.countdown_text->text, "0:01");
    EXPECT_FALSE(scene.fail_panel->active_self());
    seconds(1.0);
    EXPECT_EQ(scene.countdown_text->text, "0:00");
    seconds(0.55);
    EXPECT_TRUE(scene.fail_panel->active_self()) << "fails 150 s after the start, panel 0.5 s later";
    EXPECT_EQ(events().back(), "level_started_LevelFailed_0");
}

TEST_F(LevelWorld, OneMinuteGoesToFiftyNineAtTheFirstTick) {
    open_level(1);
    EXPECT_EQ(scene.countdown_text->text, "1:00");
    seconds_then_show(1.0);
    // The borrow from the minutes must give 0:59, with no 0:60 in between.
    EXPECT_EQ(scene.countdown_text->text, "0:59");
}

TEST_F(LevelWorld, PauseHoldsTheDisplayAndResumeContinues) {
    open_level(0);
    seconds_then_show(3);
    scene.controller->Game_Pause();
    // These ten seconds pass with time frozen: 2:30 less the 3 s already played stays 2:27.
    seconds(10);
    EXPECT_EQ(scene.countdown_text->text, "2:27");
    scene.controller->Resume_game();
    seconds_then_show(1);
    EXPECT_EQ(scene.countdown_text->text, "2:26");
}

TEST_F(LevelWorld, SlowMotionIsSetBackToNormalAtTheNextTick) {
    open_level(0);
    world->set_time_scale(0.5f);
    // At half speed 2.1 s is 1.05 s of game time, just enough to reach one tick.
    seconds(2.1);
    EXPECT_EQ(world->time_scale(), 1.0f);
}

TEST_F(LevelWorld, TheExtensionReopensALevelLostToTheClockAndItsNextTimeOutFailsAgain) {
    open_level(2);  // 0:05
    // 5 s of clock plus the 0.5 s panel delay is 5.5 s.
    seconds(5.7);
    ASSERT_TRUE(scene.fail_panel->active_self());
    scene.watch_dialog->set_active(true);
    scene.timer->OnWatchclick();
    EXPECT_FALSE(scene.fail_panel->active_self()) << "the reopened level hides its fail panel";
    EXPECT_FALSE(scene.watch_dialog->active_self());
    EXPECT_EQ(world->time_scale(), 1.0f);
    frames(1);
    EXPECT_EQ(scene.countdown_text->text, "1:00");
    seconds_then_show(1);
    EXPECT_EQ(scene.countdown_text->text, "0:59");
    // With the second above this makes 60.7 s, past the extra minute and its panel delay of 0.5 s.
    seconds(59.7);
    EXPECT_TRUE(scene.fail_panel->active_self()) << "the extra minute running out fails the level again";
    auto failures = count_event("level_started_LevelFailed_2");
    // A run normally ends once; a second failure event shows that the extension reopened it.
    EXPECT_EQ(failures, 2);
}

TEST_F(LevelWorld, TheExtensionIsNotGrantedToALevelLostAnotherWay) {
    open_level(0);  // 2:30
    seconds_then_show(2);
    scene.controller->Level_fail();  // as a failure trigger would, with the clock still running
    seconds(0.6);
    ASSERT_TRUE(scene.fail_panel->active_self());
    scene.watch_dialog->set_active(true);
    scene.timer->OnWatchclick();
    EXPECT_FALSE(scene.watch_dialog->active_self());
    EXPECT_TRUE(scene.fail_panel->active_self());
    EXPECT_EQ(world->time_scale(), 0.0f);
    frames(1);
    EXPECT_EQ(scene.countdown_text->text, "2:28");
    // Time is released by hand so that a wrongly started second chain would show: two chains would
    // take four seconds off in two, giving 2:24.
    world->set_time_scale(1);
    seconds_then_show(2);
    EXPECT_EQ(scene.countdown_text->text, "2:26") << "one tick per second, no second chain beside the first";
}

TEST_F(LevelWorld, AZeroTableEntryFailsInTheFirstFrame) {
    // The tables are replaced before the level opens, because the countdown takes its start value
    // from them.
    options.minutes = {0};
    options.seconds = {0};
    open_level(0);
    seconds(0.6);
    EXPECT_TRUE(scene.fail_panel->active_self());
}

TEST_F(LevelWorld, CompletionLetsTheCountdownRunUntilTimeFreezes) {
    open_level(0);
    scene.controller->Level_complete();
    seconds_then_show(1.0);
    EXPECT_EQ(scene.countdown_text->text, "2:29");
    seconds(1.5);
    ASSERT_EQ(world->time_scale(), 0.0f);
    // Captured, not written out, since the tick due at 2 s may fall on either side of the freeze.
    std::string frozen_at = scene.countdown_text->text;
    seconds(5.0);
    EXPECT_EQ(scene.countdown_text->text, frozen_at);
}

}  // namespace

namespace {

using level_test::LevelWorld;

TEST_F(LevelWorld, TheWatchOfferAppearsOnlyWhenTheClockEndedTheLevel) {
    open_level(2);  // 0:05
    seconds(5.7);
    ASSERT_TRUE(scene.fail_panel->active_self());
    EXPECT_TRUE(scene.watch_offer->active_self()) << "a time-out can be given another minute";
    scene.watch_dialog->set_active(true);
    scene.timer->OnWatchclick();
    EXPECT_FALSE(scene.watch_offer->active_self()) << "the minute is granted once per time-out";
}

TEST_F(LevelWorld, NoWatchOfferForALevelLostAnotherWayEvenIfTheClockRunsOutBeforeThePanel) {
    open_level(2);  // 0:05
    // Failing at 4.8 s puts the panel at 5.3 s, so the clock runs out at 5 s in between. A display
    // of 0:00 is therefore not enough to earn the offer.
    seconds(4.8);
    scene.controller->Level_fail();  // a failure trigger just before the time-out
    seconds(1.0);                    // the clock reaches 0:00 before the panel freezes time
    ASSERT_TRUE(scene.fail_panel->active_self());
    EXPECT_EQ(scene.countdown_text->text, "0:00");
    EXPECT_FALSE(scene.watch_offer->active_self());
}

TEST_F(LevelWorld, StopTimerStopsTheRunningWaitSoTheExtraMinuteRunsOneChain) {
    open_level(0);  // 2:30
    seconds_then_show(3);
    scene.timer->StopTimer();
    seconds(0.3);
    EXPECT_EQ(scene.countdown_text->text, "0:00") << "no tick below zero from the stopped wait";
    // 1.1 s after the stop, the failure and its panel delay are both over.
    seconds(0.8);
    ASSERT_TRUE(scene.fail_panel->active_self());
    EXPECT_TRUE(scene.watch_offer->active_self());
    scene.timer->OnWatchclick();
    frames(1);
    EXPECT_EQ(scene.countdown_text->text, "1:00");
    // If the stopped wait had survived beside the new one, six ticks would have passed here and
    // the text would read 0:54.
    seconds_then_show(3);
    EXPECT_EQ(scene.countdown_text->text, "0:57") << "one tick per second";
}

}  // namespace
