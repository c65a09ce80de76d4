/*
 * Turns the menu's mode and the stored level into an active environment and a kill target, then
 * counts kills until the target is met. start() has to run before a kill is reported or
 * institaed_object reads the count, because it publishes instance and loads no_kills.
 */
#include "game/flow/gp_manager.hpp"

#include "game/flow/GamePlayController.hpp"
#include "game/frontend/mainmenucontroller.hpp"
#include "game/state/prefs_keys.hpp"
#include "game/state/stored_index.hpp"
#include "platform/class_state.hpp"
#include "platform/log.hpp"
#include "platform/registration.hpp"
#include "platform/store.hpp"
#include "platform/world.hpp"

eng::Ref<gp_manager> gp_manager::instance;
ENG_CLASS_STATE(gp_manager, { gp_manager::instance = {}; });

namespace {
void rule_tables(const gp_manager& g, eng::Validation& v) {
    if (g.Enemies_Lenght.empty()) v.fail("Enemies_Lenght needs a kill target for every level");
    // start() picks the environment by mode, so a shorter list would leave some modes without an
    // entry of their own.
    if (g.Envs.size() < mainmenucontroller::mode_count)
        v.fail("Envs needs an entry for every mode the menu can choose (" + std::to_string(mainmenucontroller::mode_count) +
               "), has " + std::to_string(g.Envs.size()));
    for (std::size_t i = 0; i < g.Envs.size(); ++i)
        if (!g.Envs[i]) v.fail("Envs/" + std::to_string(i) + " is not set");
    // Every kill shows the count before it tests the target, so without the label no kill completes the level.
    if (!g.counter_player) v.fail("counter_player label is not set");
}
}  // namespace

ENG_TYPE(gp_manager,
         t.field("Enemies_Lenght", &gp_manager::Enemies_Lenght);
         t.field("no_kills", &gp_manager::no_kills);
         t.field("counter_enemies", &gp_manager::counter_enemies);
         t.field("current_level", &gp_manager::current_level);
         t.field("Levelfail_cam", &gp_manager::Levelfail_cam);
         t.field("blood_splash", &gp_manager::blood_splash);
         t.field("Envs", &gp_manager::Envs);
         t.field("counter_player", &gp_manager::counter_player);
         t.op("Kill_Counter", &gp_manager::Kill_Counter);
         t.op("Level_Fail", &gp_manager::Level_Fail);
         t.rule(rule_tables);)

void gp_manager::start() {
    instance = this;
    int env = clamp_stored_index(mainmenucontroller::mode_env, Envs.size(), "mode_env");
    // Only the chosen entry is touched: the others are not switched off here, so they must be
    // inactive in the scene if just one is to show.
    if (env >= 0 && Envs[static_cast<std::size_t>(env)]) Envs[static_cast<std::size_t>(env)]->set_active(true);
    int level = clamp_stored_index(world().store().get_int(keys::Selected_level), Enemies_Lenght.size(), "Selected_level");
    // With targets 3, 5, 8 and stored level 2, no_kills becomes 8. A negative index skips the
    // lookup and leaves the value set in the scene.
    if (level >= 0) no_kills = Enemies_Lenght[static_cast<std::size_t>(level)];
}

void gp_manager::Kill_Counter() {
    // The count rises before the test, so with a target of 5 the fifth call completes the level.
    counter_enemies += 1;
    counter_player->text = std::to_string(counter_enemies);
    eng::Log::info(std::to_string(no_kills));
    // Equality, not at-least: kills past the target complete nothing again.
    if (counter_enemies == no_kills) GamePlayController::gm->Level_complete();
}

void gp_manager::Level_Fail() { Levelfail_cam->set_active(true); }
