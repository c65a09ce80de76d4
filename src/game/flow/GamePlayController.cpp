/*
 * Runs one attempt at a level from spawn to result panel. start reads the saved car and level,
 * places the car, switches the level on and brings a companion in shortly after. From then on
 * outcome decides everything: the first end report moves it from playing to completed or failed,
 * stops the counters and schedules a panel through delay or delay_fail, which also freezes time. A
 * completed run is paid once, by the panel or by whichever exit button comes first, and a failed
 * run can go back to playing through reopen_after_time_out.
 */
#include "game/flow/GamePlayController.hpp"

#include "game/flow/ins_enemy.hpp"
#include "game/frontend/mainmenucontroller.hpp"
#include "game/services/CustomAnalytics.hpp"
#include "game/services/admobads.hpp"
#include "game/services/showads.hpp"
#include "game/state/prefs_keys.hpp"
#include "game/state/saved_sum.hpp"
#include "game/state/stored_index.hpp"
#include "platform/class_state.hpp"
#include "platform/log.hpp"
#include "platform/random.hpp"
#include "platform/registration.hpp"
#include "platform/store.hpp"
#include "platform/validation.hpp"

eng::Ref<GamePlayController> GamePlayController::gm;
ENG_CLASS_STATE(GamePlayController, { GamePlayController::gm = {}; });

namespace {
// start, Change_Color, delay and delay_fail use the level tables, the panels and Minimap without
// testing them, so this rule is what reports a scene that leaves one out. Free driving has no
// level to set up and is let through unchecked.
void rule_level_tables(const GamePlayController& c, eng::Validation& v) {
    if (c.play_mode) return;
    if (c.player_cars.empty()) v.fail("player_cars needs at least one car");
    if (c.Levels.empty()) v.fail("Levels needs at least one level");
    if (c.player_positions.size() != c.Levels.size())
        v.fail("player_positions needs one start point per entry of Levels (" + std::to_string(c.Levels.size()) +
               "), has " + std::to_string(c.player_positions.size()));
    if (c.Companion_Ai.size() < 2) v.fail("Companion_Ai needs entries 0 and 1 (the start draws one of them)");
    if (!c.level_complete) v.fail("level_complete panel is not set");
    if (!c.level_fail) v.fail("level_fail panel is not set");
    if (!c.Minimap) v.fail("Minimap is not set");
    for (std::size_t i = 0; i < c.Levels.size(); ++i)
        if (!c.Levels[i]) v.fail("Levels/" + std::to_string(i) + " is not set");
    for (std::size_t i = 0; i < c.player_positions.size(); ++i)
        if (!c.player_positions[i]) v.fail("player_positions/" + std::to_string(i) + " is not set");
}
}  // namespace

ENG_TYPE(GamePlayController,
         t.field("player_cars", &GamePlayController::player_cars);
         t.field("Levels", &GamePlayController::Levels);
         t.field("player_positions", &GamePlayController::player_positions);
         t.field("Controlles", &GamePlayController::Controlles);
         t.field("MainCamera", &GamePlayController::MainCamera);
         t.field("level_complete", &GamePlayController::level_complete);
         t.field("level_fail", &GamePlayController::level_fail);
         t.field("shoot_button", &GamePlayController::shoot_button);
         t.field("Minimap", &GamePlayController::Minimap);
         t.field("Play_Music", &GamePlayController::Play_Music);
         t.field("Musics", &GamePlayController::Musics);
         t.state("player_car", &GamePlayController::player_car);
         t.field("Enemy_AI", &GamePlayController::Enemy_AI);
         t.field("Companion_Ai", &GamePlayController::Companion_Ai);
         t.field("health_no", &GamePlayController::health_no);
         t.field("Health_bar", &GamePlayController::Health_bar);
         t.field("total_coins_text", &GamePlayController::total_coins_text);
         t.field("reward_text", &GamePlayController::reward_text);
         t.field("time_taken_text", &GamePlayController::time_taken_text);
         t.field("kills_text", &GamePlayController::kills_text);
         t.field("damage_taken_text", &GamePlayController::damage_taken_text);
         t.field("accuracy_text", &GamePlayController::accuracy_text);
         t.field("fail_reason_text", &GamePlayController::fail_reason_text);
         t.field("play_mode", &GamePlayController::play_mode);
         t.state("randomno", &GamePlayController::randomno);
         t.state("run_seconds", &GamePlayController::run_seconds);
         t.state("run_kills", &GamePlayController::run_kills);
         t.state("run_damage_taken", &GamePlayController::run_damage_taken);
         t.state("shots_fired", &GamePlayController::shots_fired);
         t.state("shots_struck", &GamePlayController::shots_struck);
         t.state("result_shown", &GamePlayController::result_shown);
         t.state("completion_paid", &GamePlayController::completion_paid);
         t.state("player_car_destroyed", &GamePlayController::player_car_destroyed);
         t.state("completion_waiting", &GamePlayController::completion_waiting);
         t.op("Level_complete", &GamePlayController::Level_complete);
         t.op("Level_fail", &GamePlayController::Level_fail);
         t.op("Unlock_levels", &GamePlayController::Unlock_levels);
         t.op("Change_Color", &GamePlayController::Change_Color);
         t.op("Home", &GamePlayController::Home);
         t.op("Restart", &GamePlayController::Restart);
         t.op("Next", &GamePlayController::Next);
         t.op("Game_Pause", &GamePlayController::Game_Pause);
         t.op("Resume_game", &GamePlayController::Resume_game);
         t.op("delay", &GamePlayController::delay);
         t.op("delay_fail", &GamePlayController::delay_fail);
         t.rule(rule_level_tables);)

int GamePlayController::chosen_level() {
    // The first answer is kept for the whole run, so a later change to the stored value cannot
    // make the payment unlock a different level than the one that was played.
    if (chosen_level_) return *chosen_level_;
    const int stored = world().store().get_int(keys::Selected_level);
    // Scene data gives Levels and player_positions one entry per level (the controller's rule);
    // a free-driving scene has no tables, but its events still never carry a negative level.
    const std::size_t levels = std::min(Levels.size(), player_positions.size());
    // The shorter table sets the limit, so one index fits both: with 10 levels and 8 start points
    // the limit is 8, and the highest usable level is 7.
    if (levels > 0)
        chosen_level_ = clamp_stored_index(stored, levels, "Selected_level");
    else
        chosen_level_ = stored < 0 ? clamp_stored_index(stored, 1, "Selected_level") : stored;
    // Without tables, a stored 7 is kept as it is, while a stored -2 is clamped against a size of
    // 1, where 0 is the one valid index.
    return *chosen_level_;
}

void GamePlayController::request_ad() { showads::inst->Show_Ads(); }

// Every event goes out through this one call, whatever its name suggests; the label tells a
// completion from a pause or a restart.
void GamePlayController::send_event(const char* label) { CustomAnalytics::logLevelStarted(world(), label, chosen_level()); }

void GamePlayController::start() {
    // The panels and Game_Pause stop time by setting the scale to 0, so a new run puts it back to
    // 1 before anything is scheduled.
    world().set_time_scale(1);
    ins_enemy::randomno = 0;
    // Draws 0 or 1, the companion that Change_Color will bring in.
    randomno = eng::random::range(0, 2);
    gm = this;
    run_started_at_ = world().game_time();
    if (!play_mode) {
        auto& store = world().store();
        // An empty car list gives -1, which ends in the error below instead of an index into
        // nothing; the level itself is still switched on.
        int car = player_cars.empty() ? -1 : saved_choice(store, keys::Selected_Car, player_cars.size(), 0, 0);
        int level = chosen_level();
        if (car >= 0 && level >= 0 && player_cars[static_cast<std::size_t>(car)]) {
            eng::Transform& start_point = player_positions[static_cast<std::size_t>(level)]->transform();
            world().instantiate(*player_cars[static_cast<std::size_t>(car)], start_point.position(),
                                start_point.rotation());
        } else {
            eng::Log::error("GamePlayController: no player car or start point to spawn");
        }
        Minimap->set_active(true);
        if (level >= 0) Levels[static_cast<std::size_t>(level)]->set_active(true);
        // The lookup has to follow the spawn, because the car it is meant to find may have been
        // created just above.
        player_car = world().find_with_tag("player");
        // The strings given to invoke are the names registered with t.op above, so a rename has to
        // be made in both places.
        invoke("Change_Color", 0.1f);
    }
    admobads::instance->HideBanner();
}

// Brings the companion car in, despite the name. The draw is limited to the last entry: with a
// single companion, a randomno of 1 picks entry 0.
void GamePlayController::Change_Color() {
    if (Companion_Ai.empty()) return;
    std::size_t pick = static_cast<std::size_t>(std::min<int>(randomno, static_cast<int>(Companion_Ai.size()) - 1));
    if (!Companion_Ai[pick]) return;
    int level = chosen_level();
    if (level < 0) return;
    eng::ObjectRef companion = world().instantiate(*Companion_Ai[pick]);
    // Straight ahead along world z from the start point, whichever way the start point faces.
    eng::vec3 p = player_positions[static_cast<std::size_t>(level)]->transform().position();
    // Only z is shifted: a start point at z 40 puts the companion at z 65, with x and y unchanged.
    companion->transform().set_position({p.x, p.y, p.z + companion_ahead_z});
    start_sequence(playscene(companion));
}

// Blinks the companion once: visible for the first second, hidden for the next, then visible
// again. The reference is tested after each wait because the car may have been destroyed in
// between.
eng::Sequence GamePlayController::playscene(eng::ObjectRef current_car) {
    co_await eng::WaitSeconds{1.0f};
    if (current_car) current_car->set_active(false);
    co_await eng::WaitSeconds{1.0f};
    if (current_car) current_car->set_active(true);
}

void GamePlayController::Level_complete() {
    // This has to come before the guard below, which drops any report once the run has ended. A
    // completion arriving between a failure and its panel is remembered here and replayed by
    // reopen_after_time_out.
    if (outcome == Outcome::failed && !result_shown) completion_waiting = true;
    if (outcome != Outcome::playing) return;
    // Measured at the report, so the two seconds before the panel do not count towards the time
    // shown.
    run_seconds = static_cast<float>(world().game_time() - run_started_at_);
    outcome = Outcome::completed;
    invoke("delay", complete_panel_delay);
    request_ad();
    send_event("LevelCompleted");
}

void GamePlayController::delay() {
    // Reachable by name from a button binding or a script: without a completion of this run it
    // shows no panel and pays nothing.
    if (outcome != Outcome::completed) {
        eng::Log::warning("GamePlayController: delay without a completed level waiting for its pay; nothing paid");
        return;
    }
    level_complete->set_active(true);
    result_shown = true;
    show_run_stats();
    // The panel never promises coins that the next launch would not find.
    if (!pay_for_completion() && reward_text) reward_text->text = unsaved_reward_caption;
    // Read after the payment, so a balance of 500 shows as 800 once the reward has been saved.
    if (total_coins_text) total_coins_text->text = std::to_string(world().store().get_int(keys::total_coins));
    world().set_time_scale(0);
}

// True also means there was nothing to pay or payment was already attempted, so the exit buttons
// can call this in any state.
bool GamePlayController::pay_for_completion() {
    if (outcome != Outcome::completed || completion_paid) return true;
    // Set before the write, so one run makes one attempt: after a refused commit, a later Home,
    // Restart or Next does not try again.
    completion_paid = true;
    // When the player leaves before the panel is due, this keeps delay from still firing. Called
    // from delay itself, it has no panel left to hold back.
    cancel_invoke("delay");
    auto& store = world().store();
    // Coins and the unlock land together or not at all.
    eng::StoreGroup payment(store);
    store.set_int(keys::total_coins, saved_sum(store.get_int(keys::total_coins), coins_per_level));
    // Has to stay between opening the group and the commit, since its write to the store belongs
    // to the same payment.
    Unlock_levels();
    if (payment.commit()) return true;
    eng::Log::error("GamePlayController: the level's " + std::to_string(coins_per_level) +
                    " coins and unlock could not be saved");
    return false;
}

void GamePlayController::Unlock_levels() {
    auto& store = world().store();
    const int n = chosen_level();
    const int e = store.get_int(keys::environmentselectvalue);
    // Each group advances only when its highest unlocked level is completed, by exactly one.
    // Level 0 is always open, so a negative stored value counts as 0.
    for (int group = 0; group < 4; ++group) {
        auto key = keys::unlock_levels_of_group[group];
        const int unlocked = std::max(store.get_int(key), 0);
        // With 3 stored for the current group, completing level 3 stores 4, while replaying level
        // 2 changes nothing because 3 <= 2 is false. An environment value outside 0 to 3 matches
        // no group and unlocks nothing.
        if (unlocked <= n && e == group) {
            store.set_int(key, saved_sum(unlocked, 1));
            return;
        }
    }
}

// Each caption is optional: a panel without one of these texts simply leaves that figure out.
void GamePlayController::show_run_stats() {
    if (time_taken_text) time_taken_text->text = format_run_time(run_seconds);
    if (kills_text) kills_text->text = std::to_string(run_kills);
    if (damage_taken_text) damage_taken_text->text = std::to_string(run_damage_taken);
    if (accuracy_text) accuracy_text->text = format_accuracy(shots_struck, shots_fired);
}

void GamePlayController::Level_fail() { fail_for(FailReason::unknown); }

void GamePlayController::fail_at_gate() { fail_for(FailReason::failure_gate); }

// All failures end up here. Only a run still in play can fail, so a second report neither
// schedules another panel nor sends another event.
void GamePlayController::fail_for(FailReason reason) {
    if (outcome != Outcome::playing) return;
    run_seconds = static_cast<float>(world().game_time() - run_started_at_);
    fail_reason = reason;
    outcome = Outcome::failed;
    invoke("delay_fail", fail_panel_delay);
    request_ad();
    send_event("LevelFailed");
}

void GamePlayController::delay_fail() {
    // Reachable by name like "delay": without a failure of this run it shows no panel and
    // freezes nothing.
    if (outcome != Outcome::failed) {
        eng::Log::warning("GamePlayController: delay_fail without a failed level; no panel shown");
        return;
    }
    level_fail->set_active(true);
    result_shown = true;
    // The reason is read when the panel opens, not when the failure was reported, so a change made
    // by lose_player_car during the half second in between is the one shown.
    if (fail_reason_text) fail_reason_text->text = fail_reason_caption(fail_reason);
    world().set_time_scale(0);
}

void GamePlayController::lose_player_car() {
    // Recorded before any return below and whatever the outcome, since may_reopen_after_time_out
    // relies on it even when the level had already failed.
    player_car_destroyed = true;
    // Free driving without a fail panel has no level to lose: a destroyed car starts the place
    // again with a fresh one. A free-driving scene that brings a fail panel still fails.
    if (play_mode && !level_fail) {
        eng::Log::info("GamePlayController: the car was destroyed in free driving; the scene starts again");
        world().load_scene(world().scene_index());
        return;
    }
    // A car destroyed while the panel of a time-out is on its way takes the extra minute with
    // it, so the panel says what really ended the level.
    if (outcome == Outcome::failed && !result_shown && fail_reason == FailReason::time_out)
        fail_reason = FailReason::destroyed;
    // Does nothing if the run has already ended, so a car lost after the finish leaves the
    // completion and its reward standing.
    fail_for(FailReason::destroyed);
}

// A strike is counted only together with its shot, so shots_struck never overtakes shots_fired: 8
// shots with 6 strikes are kept as 8 and 6.
void GamePlayController::count_shot(bool struck_damage_receiver) {
    if (!counting()) return;
    ++shots_fired;
    if (struck_damage_receiver) ++shots_struck;
}

void GamePlayController::count_kill() {
    if (counting()) ++run_kills;
}

void GamePlayController::count_damage_taken(int hit_points) {
    // Zero and negative amounts are ignored, so the total never goes down.
    if (counting() && hit_points > 0) run_damage_taken = saved_sum(run_damage_taken, hit_points);
}

bool GamePlayController::may_reopen_after_time_out() const {
    // False while the level is in play and after a completion, so a paid run cannot be opened
    // again.
    return outcome == Outcome::failed && !player_car_destroyed;
}

void GamePlayController::reopen_after_time_out() {
    if (!may_reopen_after_time_out()) return;
    // Must be set before the waiting completion is replayed, because Level_complete returns at
    // once unless the outcome is playing. The start time is left alone, so the run's clock
    // continues from the original start.
    outcome = Outcome::playing;
    result_shown = false;
    fail_reason = FailReason::unknown;
    // Covers a reopening before the panel is up; otherwise delay_fail would still be pending for
    // the failure just undone.
    cancel_invoke("delay_fail");
    level_fail->set_active(false);
    if (completion_waiting) {
        // Cleared before the replay, so one remembered completion is used once.
        completion_waiting = false;
        Level_complete();
    }
}

void GamePlayController::Home() {
    pay_for_completion();
    world().load_scene(main_menu_index);
    world().set_time_scale(1);
    request_ad();
    send_event("Home Screen");
}

void GamePlayController::Restart() {
    pay_for_completion();
    world().load_scene(world().scene_index());
    world().set_time_scale(1);
    request_ad();
    send_event("LevelRestart");
}

void GamePlayController::Next() {
    pay_for_completion();
    // Only a completed run names a following level: finishing level 4 hands 5 to the menu, while
    // leaving a failed run keeps next_level as it was.
    if (outcome == Outcome::completed) mainmenucontroller::next_level = chosen_level() + 1;
    world().load_scene(main_menu_index);
    world().set_time_scale(1);
    send_event("NextLevel");
}

void GamePlayController::Game_Pause() {
    if (result_shown) return;
    world().set_time_scale(0);
    request_ad();
    send_event("GamePause");
}

void GamePlayController::Resume_game() {
    // Without this test, resuming would start time again behind an open result panel.
    if (result_shown) return;
    world().set_time_scale(1);
    send_event("GameResume");
}
