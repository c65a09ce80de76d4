/*
 * Spawns an enemy and a companion when the player enters, then hides and shows the companion
 * through two timed calls. The shared index randomno decides which pair comes next, whichever
 * trigger is entered.
 */
#include "game/flow/ins_enemy.hpp"

#include "game/flow/GamePlayController.hpp"
#include "platform/class_state.hpp"
#include "platform/log.hpp"
#include "platform/physics.hpp"
#include "platform/registration.hpp"

int ins_enemy::randomno = 0;
ENG_CLASS_STATE(ins_enemy, { ins_enemy::randomno = 0; });

ENG_TYPE(ins_enemy,
         t.field("Enemy_Genrator", &ins_enemy::Enemy_Genrator);
         t.state("current_car", &ins_enemy::current_car);
         t.op("game_obj", &ins_enemy::game_obj);
         t.op("game_obj1", &ins_enemy::game_obj1);
         t.rule([](const ins_enemy& e, eng::Validation& v) {
             const auto* box = e.game_object().get_component<eng::BoxCollider>();
             if (!box || !box->is_trigger) v.fail("needs a BoxCollider with is_trigger on its object: the spawn volume");
         });)

void ins_enemy::trigger_enter(eng::Collider& other) {
    if (!other.game_object().compare_tag("player")) return;
    GamePlayController& gm = *GamePlayController::gm;
    const std::size_t k = static_cast<std::size_t>(randomno);
    // The scene rule guarantees three entries of each list; a list changed in code since is
    // refused here instead of read past its end.
    if (k >= gm.Enemy_AI.size() || k >= gm.Companion_Ai.size() || !gm.Enemy_AI[k] || !gm.Companion_Ai[k]) {
        // Both templates are checked before either is spawned, so a refusal leaves no half pair.
        // The box stays enabled and the index unchanged, so a later entry tries again.
        eng::Log::error("ins_enemy on \"" + game_object().path() + "\": the level controller has no enemy and companion " +
                        std::to_string(k));
        return;
    }
    world().instantiate(*gm.Enemy_AI[k], transform().position(), transform().rotation());
    eng::ObjectRef companion = world().instantiate(*gm.Companion_Ai[k]);
    // For a trigger at (100, 0, 50) the companion stands at (105, 0, 40), however the trigger is
    // turned.
    companion->transform().set_position(transform().position() + companion_offset);
    // The object stays active until game_obj1, so its box is switched off now to prevent a second
    // spawn meanwhile.
    if (auto* box = game_object().get_component<eng::BoxCollider>()) box->set_enabled(false);
    current_car = companion;
    randomno += 1;
    invoke("game_obj", hide_after);
    // The index runs 0, 1, 2 and back to 0.
    if (randomno == 3) randomno = 0;
}

void ins_enemy::game_obj() {
    if (current_car) current_car->set_active(false);
    // Chained from here, the companion reappears 2.7 seconds after the spawn.
    invoke("game_obj1", show_after);
}

void ins_enemy::game_obj1() {
    if (current_car) current_car->set_active(true);
    game_object().set_active(false);
}
