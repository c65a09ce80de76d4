#pragma once
#include <optional>
#include <vector>

#include "game/flow/run_stats.hpp"
#include "platform/audio.hpp"
#include "platform/behaviour.hpp"
#include "platform/ui.hpp"
#include "platform/world.hpp"

// The one behaviour of a gameplay scene that sets the chosen level up and where a level ends.
class GamePlayController : public eng::Behaviour {
public:
    static eng::Ref<GamePlayController> gm;

    std::vector<eng::TemplateRef> player_cars;
    std::vector<eng::ObjectRef> Levels;
    std::vector<eng::ObjectRef> player_positions;
    eng::ObjectRef Controlles;
    eng::ObjectRef MainCamera;
    eng::ObjectRef level_complete;
    eng::ObjectRef level_fail;
    eng::ObjectRef shoot_button;
    eng::ObjectRef Minimap;
    eng::Ref<eng::AudioSource> Play_Music;
    std::vector<eng::ClipRef> Musics;
    eng::ObjectRef player_car;
    std::vector<eng::TemplateRef> Enemy_AI;
    std::vector<eng::TemplateRef> Companion_Ai;
    eng::Ref<eng::Text> health_no;
    eng::Ref<eng::Image> Health_bar;
    // On the complete panel: the balance after this level's reward was paid into it.
    eng::Ref<eng::Text> total_coins_text;
    // On the complete panel: the reward it announces, replaced when the reward could not be saved.
    eng::Ref<eng::Text> reward_text;
    // On the complete panel: the figures of the run.
    eng::Ref<eng::Text> time_taken_text;
    eng::Ref<eng::Text> kills_text;
    eng::Ref<eng::Text> damage_taken_text;
    eng::Ref<eng::Text> accuracy_text;
    // On the fail panel: why the level was lost.
    eng::Ref<eng::Text> fail_reason_text;
    bool play_mode = false;
    int randomno = 0;

    // The run's figures, gathered from the start until the level's end is reported (shots and
    // hits in the seconds before the panel shows are not the run's), and again if the extra
    // minute reopens the level.
    float run_seconds = 0;
    int run_kills = 0;
    int run_damage_taken = 0;
    // Shots of the player's guns, and those whose ray struck something with a damage receiver.
    int shots_fired = 0;
    int shots_struck = 0;
    FailReason fail_reason = FailReason::unknown;

    // How this run of the level has ended so far. The first end report wins; later ones are
    // ignored so coins are paid once and a fail panel never covers a complete panel.
    enum class Outcome { playing, completed, failed };
    Outcome outcome = Outcome::playing;
    // The result panel is up: the level stays frozen whatever Pause and Resume say.
    bool result_shown = false;
    // The 300 coins and the unlock of a completed run have been written.
    bool completion_paid = false;
    // The player's car was destroyed in this run: the level is lost for good, whichever end
    // report came first, so the extra minute never reopens it.
    bool player_car_destroyed = false;
    // A completion reported while the fail panel was on its way (the finish crossed or the kill
    // target met just after a time-out). Its trigger has retired and the kill count has passed
    // the target, so it is kept here and takes effect if the extra minute reopens the level.
    bool completion_waiting = false;

    static constexpr float complete_panel_delay = 2.0f;
    static constexpr float fail_panel_delay = 0.5f;
    static constexpr int coins_per_level = 300;
    static constexpr float companion_ahead_z = 25.0f;
    static constexpr int main_menu_index = 1;
    static constexpr const char* unsaved_reward_caption = "The reward could not be saved";

    void start() override;

    void Level_complete();
    void Level_fail();
    // Level_fail with the reason the fail panel gives.
    void fail_for(FailReason reason);
    // The last trigger of a failure chain.
    void fail_at_gate();
    void Unlock_levels();
    void Change_Color();
    void Home();
    void Restart();
    void Next();
    void Game_Pause();
    void Resume_game();

    // The damage receiver of the player's car reports its death here; the level fails with it.
    void lose_player_car();

    // What the run's figures are made of, reported as it happens.
    void count_shot(bool struck_damage_receiver);
    void count_kill();
    void count_damage_taken(int hit_points);

    // The watch-video extension gives a level that failed for time another go, unless the
    // player's car was destroyed meanwhile.
    bool may_reopen_after_time_out() const;
    void reopen_after_time_out();

    void delay();
    void delay_fail();
    eng::Sequence playscene(eng::ObjectRef current_car);

private:
    // Pays a completed run once: from the panel's delay, or at once when the player leaves
    // (Home, Restart) before the panel shows. False when the store refused the payment.
    bool pay_for_completion();
    // "Selected_level", clamped into Levels and player_positions the first time it is asked for
    // (one warning), then the same value for the spawn, the unlock rule and every event.
    int chosen_level();
    std::optional<int> chosen_level_;
    bool counting() const { return outcome == Outcome::playing; }
    void show_run_stats();
    double run_started_at_ = 0;
    void request_ad();
    void send_event(const char* label);
};
