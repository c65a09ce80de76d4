// The end of a level when two end reports race: the countdown's time-out, the finish of a
// checkpoint chain, the kill that meets the target, the player's car destroyed and a failure
// gate, each arriving first and the other inside its 0.5 s (failure) or 2 s (completion) window
// before the result panel. For each pair: the outcome, the panel, whether the watch-video minute
// is offered and the pay; then the minute is asked for as the dialog's Watch button asks. The
// second report comes early in the first one's window (0.1 s after it) or late (0.1 s before
// its panel).
#include "game/combat/DamageManager.hpp"
#include "game/flow/checkpoint.hpp"
#include "game/flow/checkpoint1.hpp"
#include "level_fixture.hpp"

namespace {

using level_test::Chain;
using level_test::LevelWorld;
using Outcome = GamePlayController::Outcome;

enum class End { time_out, finish, kill_target, car_destroyed, failure_gate };

const char* end_name(End e) {
    switch (e) {
        case End::time_out:
            return "TimeOut";
        case End::finish:
            return "Finish";
        case End::kill_target:
            return "KillTarget";
        case End::car_destroyed:
            return "CarDestroyed";
        case End::failure_gate:
            return "FailureGate";
    }
    return "?";
}

enum class Panel { none, complete, fail };

struct Result {
    Outcome outcome;
    Panel panel;
    int coins;
};

struct RaceCase {
    End first, second;
    Result at_panel;
    FailReason reason;  // why the fail panel says the level was lost; unknown for a completion
    bool minute_offered;
    Result after_watch;  // after the dialog's Watch button, offered or not
};

void PrintTo(const RaceCase& c, std::ostream* os) {
    *os << end_name(c.first) << " then " << end_name(c.second);
}

enum class Gap { early, late };

void PrintTo(Gap g, std::ostream* os) {
    *os << (g == Gap::early ? "early" : "late");
}

bool completes(End e) {
    return e == End::finish || e == End::kill_target;
}

// Seconds between the two reports: inside the first one's window before its result panel.
double gap_seconds(End first, Gap gap) {
    const double window =
        completes(first) ? GamePlayController::complete_panel_delay : GamePlayController::fail_panel_delay;
    return gap == Gap::early ? 0.1 : window - 0.1;
}

// Level 2 of the fixture: 0:05 on the clock and a kill target of 1, so each end can be made to
// arrive at a chosen moment by the real parts that report it.
class EndRace : public LevelWorld, public ::testing::WithParamInterface<std::tuple<RaceCase, Gap>> {
  protected:
    void SetUp() override {
        options.kill_targets = {3, 3, 1};
        open_level(2);
        scene.controller->health_no = &world->create_object("HealthText").add_component<eng::Text>();
        scene.controller->Health_bar = &world->create_object("HealthBar").add_component<eng::Image>();
        finish = level_test::build_chain<checkpoint>(*world, 1);
        gate = level_test::build_chain<checkpoint1>(*world, 1);
        player = &level_test::car_collider(*world, "player");
        car = &destructible("Hitbox", true, false);
        enemy = &destructible("Enemy", false, true);
    }
    DamageManager& destructible(const char* name, bool player_car, bool counts_as_kill) {
        eng::World::CreationBatch batch(*world);
        auto& d = world->create_object(name).add_component<DamageManager>();
        d.HP = 1;
        d.player_obj = player_car;
        d.mode2_obj = counts_as_kill;
        return d;
    }
    // Runs frames until the countdown has reported its time-out; returns the seconds it took.
    double run_until_the_clock_runs_out() {
        int n = 0;
        while (scene.timer->counter == 0 && n < 600) {
            frames(1);
            ++n;
        }
        EXPECT_EQ(scene.timer->counter, 1) << "the clock never ran out";
        return n / 60.0;
    }
    void arrive(End e) {
        switch (e) {
            case End::time_out:
                run_until_the_clock_runs_out();
                break;
            case End::finish:
                finish.triggers[0]->get_component<checkpoint>()->trigger_enter(*player);
                break;
            case End::kill_target:
                enemy->ApplyDamage(1);
                break;
            case End::car_destroyed:
                car->ApplyDamage(1);
                break;
            case End::failure_gate:
                gate.triggers[0]->get_component<checkpoint1>()->trigger_enter(*player);
                break;
        }
    }
    void expect_result(const Result& r, const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(scene.controller->outcome, r.outcome);
        EXPECT_EQ(scene.complete_panel->active_self(), r.panel == Panel::complete);
        EXPECT_EQ(scene.fail_panel->active_self(), r.panel == Panel::fail);
        EXPECT_EQ(world->time_scale(), r.panel == Panel::none ? 1.0f : 0.0f);
        EXPECT_EQ(store().get_int("total_coins"), r.coins);
        EXPECT_EQ(store().get_int("Unlock_levels1"), r.coins > 0 ? 1 : 0) << "unlocked with the pay, once";
        EXPECT_EQ(count_event("level_started_LevelCompleted_2"), r.outcome == Outcome::completed ? 1 : 0);
    }

    Chain finish, gate;
    eng::Collider* player = nullptr;
    DamageManager* car = nullptr;
    DamageManager* enemy = nullptr;
};

TEST_P(EndRace, OutcomePanelMinuteAndPay) {
    const auto& [c, gap] = GetParam();
    const double apart = gap_seconds(c.first, gap);
    // The clock runs out 5 s after the start: an end that races it arrives `apart` before; a
    // pair without it races at 1 s, far from the clock's own end.
    if (c.first == End::time_out) {
        run_until_the_clock_runs_out();
    } else {
        seconds(c.second == End::time_out ? 5.0 - apart : 1.0);
        arrive(c.first);
    }
    if (c.second == End::time_out) {
        EXPECT_NEAR(run_until_the_clock_runs_out(), apart, 0.05) << "inside the first end's window";
    } else {
        seconds(apart);
        arrive(c.second);
    }
    seconds(2.5);
    expect_result(c.at_panel, "at the panel");
    EXPECT_STREQ(fail_reason_caption(scene.controller->fail_reason), fail_reason_caption(c.reason));
    EXPECT_EQ(scene.watch_offer->active_self(), c.minute_offered);

    scene.watch_dialog->set_active(true);
    scene.timer->OnWatchclick();
    seconds(2.5);
    expect_result(c.after_watch, "after Watch");
    // Nothing left pending pays again, whatever still runs.
    world->set_time_scale(1);
    seconds(3);
    EXPECT_EQ(store().get_int("total_coins"), c.after_watch.coins);
    EXPECT_EQ(count_event("level_started_LevelCompleted_2"),
              c.after_watch.outcome == Outcome::completed ? 1 : 0);
}

constexpr Result won{Outcome::completed, Panel::complete, 300};
constexpr Result lost{Outcome::failed, Panel::fail, 0};
constexpr Result reopened{Outcome::playing, Panel::none, 0};

// A completion first wins over any later report; a failure first wins too, with its own reason
// on the panel, and only a failure for time is offered the minute: a failure gate crossed in the
// window changes neither. The minute then delivers a completion refused in the failure's window
// at once, so the finish or the kill is not lost with its retired trigger or passed target. The
// one later report that counts is a car destroyed in the window: there is no car left for the
// minute to go on with, so the panel says so and the minute is never offered.
const RaceCase race_cases[] = {RaceCase{End::time_out, End::finish, lost, FailReason::time_out, true, won},
                               RaceCase{End::time_out, End::kill_target, lost, FailReason::time_out, true, won},
                               RaceCase{End::time_out, End::car_destroyed, lost, FailReason::destroyed, false, lost},
                               RaceCase{End::time_out, End::failure_gate, lost, FailReason::time_out, true, reopened},
                               RaceCase{End::finish, End::time_out, won, FailReason::unknown, false, won},
                               RaceCase{End::finish, End::kill_target, won, FailReason::unknown, false, won},
                               RaceCase{End::finish, End::car_destroyed, won, FailReason::unknown, false, won},
                               RaceCase{End::finish, End::failure_gate, won, FailReason::unknown, false, won},
                               RaceCase{End::kill_target, End::time_out, won, FailReason::unknown, false, won},
                               RaceCase{End::kill_target, End::finish, won, FailReason::unknown, false, won},
                               RaceCase{End::kill_target, End::car_destroyed, won, FailReason::unknown, false, won},
                               RaceCase{End::kill_target, End::failure_gate, won, FailReason::unknown, false, won},
                               RaceCase{End::car_destroyed, End::time_out, lost, FailReason::destroyed, false, lost},
                               RaceCase{End::car_destroyed, End::finish, lost, FailReason::destroyed, false, lost},
                               RaceCase{End::car_destroyed, End::kill_target, lost, FailReason::destroyed, false, lost},
                               RaceCase{End::car_destroyed, End::failure_gate, lost, FailReason::destroyed, false, lost},
                               RaceCase{End::failure_gate, End::time_out, lost, FailReason::failure_gate, false, lost},
                               RaceCase{End::failure_gate, End::finish, lost, FailReason::failure_gate, false, lost},
                               RaceCase{End::failure_gate, End::kill_target, lost, FailReason::failure_gate, false, lost},
                               RaceCase{End::failure_gate, End::car_destroyed, lost, FailReason::failure_gate, false, lost}};

INSTANTIATE_TEST_SUITE_P(Pairs, EndRace,
                         ::testing::Combine(::testing::ValuesIn(race_cases),
                                            ::testing::Values(Gap::early, Gap::late)),
                         [](const auto& param_info) {
                             const RaceCase& c = std::get<0>(param_info.param);
                             return std::string(end_name(c.first)) + "_then_" + end_name(c.second) +
                                    (std::get<1>(param_info.param) == Gap::early ? "_early" : "_late");
                         });

}  // namespace
