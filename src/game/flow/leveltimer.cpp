/*
 * Runs the level countdown as a chain of one-second waits and reports its end to the level
 * controller. start() loads the level's time and starts a wait; each wait calls CountDown(), which
 * takes off a second and goes back through start_routine() for the next. frame() works apart from
 * the chain: it watches Minutes and Seconds, fails the level once at zero and writes the text.
 * OnWatchclick() can start the chain again with one more minute.
 */
#include "game/flow/leveltimer.hpp"

#include "game/flow/GamePlayController.hpp"
#include "game/state/prefs_keys.hpp"
#include "game/state/stored_index.hpp"
#include "platform/registration.hpp"
#include "platform/store.hpp"
#include "platform/world.hpp"

namespace {
void rule_time_tables(const leveltimer& t, eng::Validation& v) {
    if (t.time_given_min.empty()) v.fail("time_given_min needs an entry for every level");
    if (t.time_given_min.size() != t.time_given_Sec.size())
        v.fail("time_given_min and time_given_Sec need the same number of entries (" +
               std::to_string(t.time_given_min.size()) + " and " + std::to_string(t.time_given_Sec.size()) + ")");
    if (!t.game_object().get_component<eng::Text>()) v.fail("needs a Text on its own object to show the time");
}
}  // namespace

ENG_TYPE(leveltimer,
         t.field("restart", &leveltimer::restart);
         t.field("watchvideodialog", &leveltimer::watchvideodialog);
         t.field("barimg", &leveltimer::barimg);
         t.field("watch_offer", &leveltimer::watch_offer);
         t.field("time_given_min", &leveltimer::time_given_min);
         t.field("time_given_Sec", &leveltimer::time_given_Sec);
         t.state("levelselectiontimer", &leveltimer::levelselectiontimer);
         t.state("flag", &leveltimer::flag);
         t.state("i", &leveltimer::i);
         t.state("Minutes", &leveltimer::Minutes);
         t.state("Seconds", &leveltimer::Seconds);
         t.state("counter", &leveltimer::counter);
         t.state("failed_level_for_time", &leveltimer::failed_level_for_time);
         t.op("CountDown", &leveltimer::CountDown);
         t.op("OnWatchclick", &leveltimer::OnWatchclick);
         t.op("MinusMinute", &leveltimer::MinusMinute);
         t.op("MinusSeconds", &leveltimer::MinusSeconds);
         t.op("StopTimer", &leveltimer::StopTimer);
         t.rule(rule_time_tables);)

std::string leveltimer::format_time(int minutes, int seconds) {
    return std::to_string(minutes) + (seconds <= 9 ? ":0" : ":") + std::to_string(seconds);
}

void leveltimer::start() { start_routine(); }

// Runs at the start and again after each tick that does not end at 0:00, so the references, the
// saved level and a time scale of 1 are renewed every second.
void leveltimer::start_routine() {
    time = game_object().get_component<eng::Text>();
    gm_controller = world().find_object_of_type<GamePlayController>();
    levelselectiontimer = world().store().get_int(keys::Selected_level);
    world().set_time_scale(1);
    // i stays 0 until the first pass; without this guard each tick would reload the full time.
    if (i == 0) {
        // The shorter table bounds the row, so both lookups stay in range. A negative row leaves
        // the time at its initial 0:00, which frame() treats as run out.
        int row = clamp_stored_index(levelselectiontimer, std::min(time_given_min.size(), time_given_Sec.size()),
                                     "Selected_level");
        if (row >= 0) {
            Minutes = time_given_min[static_cast<std::size_t>(row)];
            Seconds = time_given_Sec[static_cast<std::size_t>(row)];
        }
        i = 1;
    }
    start_wait();
}

void leveltimer::start_wait() {
    stop_sequence(running_wait);
    running_wait = start_sequence(Wait());
}

eng::Sequence leveltimer::Wait() {
    co_await eng::WaitSeconds{1.0f};
    CountDown();
}

void leveltimer::CountDown() {
    // Borrows a minute: 2:00 becomes 1:60 here and 1:59 below.
    if (Seconds <= 0) {
        Minutes -= 1;
        Seconds = 60;
    }
    if (Minutes >= 0) {
        Seconds -= 1;
        // From 0:01 the tick lands on 0:00 and returns before start_routine(), which ends the
        // chain; frame() does the failing.
        if (Minutes == 0 && Seconds <= 0) {
            Minutes = 0;
            Seconds = 0;
            return;
        }
    }
    start_routine();
    if (Minutes == 3 && Seconds <= 30 && flag) flag = false;
}

void leveltimer::frame() {
    // counter lets the time-out branch run once; OnWatchclick() sets it back to 0.
    if (Minutes <= 0 && Seconds <= 0 && counter == 0) {
        if (gm_controller) {
            // Read before fail_for(), which may change the outcome: a level that had already ended
            // must not count as lost to the clock.
            failed_level_for_time = gm_controller->outcome == GamePlayController::Outcome::playing;
            gm_controller->fail_for(FailReason::time_out);
            if (watch_offer) watch_offer->set_active(failed_level_for_time);
        }
        counter = 1;
    }
    // The player's car destroyed before the fail panel shows ends the level for good: the
    // offer of another minute goes with it.
    if (failed_level_for_time && gm_controller && !gm_controller->may_reopen_after_time_out()) {
        failed_level_for_time = false;
        if (watch_offer) watch_offer->set_active(false);
    }
    if (time) time->text = format_time(Minutes, Seconds);
}

void leveltimer::OnWatchclick() {
    // The fail panel offers the dialog however the level was lost; the minute is only for a
    // countdown that ran out, since a running one would tick twice as fast beside a second chain.
    const bool lost_to_the_clock =
        counter == 1 && failed_level_for_time && gm_controller && gm_controller->may_reopen_after_time_out();
    if (lost_to_the_clock) {
        // Seconds is 0 after a time-out, so the first tick of the new chain gives 0:59.
        Minutes = 1;
        world().set_time_scale(1);
        start_wait();
    }
    if (watchvideodialog) watchvideodialog->set_active(false);
    if (watch_offer) watch_offer->set_active(false);
    // The extra minute reopens the level, so its next time-out fails it again.
    if (lost_to_the_clock) {
        // Minutes is already 1 here, so clearing counter arms frame() again without an immediate
        // second time-out.
        gm_controller->reopen_after_time_out();
        failed_level_for_time = false;
        counter = 0;
    }
}

void leveltimer::MinusMinute() { Minutes -= 1; }
void leveltimer::MinusSeconds() { Seconds -= 1; }
// Zero in both also meets the test in frame(), so with counter still 0 the next frame takes the
// time-out branch.
void leveltimer::StopTimer() {
    Minutes = 0;
    Seconds = 0;
    // A wait left running would tick on below zero and, after the extra minute, beside the
    // new chain.
    stop_sequence(running_wait);
    running_wait = {};
}
