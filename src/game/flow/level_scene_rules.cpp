// Scene rules of a gameplay scene: the countdown reports its time-out to the scene's level
// controller, and every per-level table covers every level that the controller can open.
#include <string>

#include "game/flow/GamePlayController.hpp"
#include "game/flow/gp_manager.hpp"
#include "game/flow/leveltimer.hpp"
#include "platform/validation.hpp"

namespace {

// Looks the component up by the name its type is registered under, so T must be a registered type.
// The result is null when the scene has no such component, and callers test for that.
template <class T>
const T* find(const eng::SceneCheck& scene) {
    return dynamic_cast<const T*>(scene.find_component(eng::TypeRegistry::find(typeid(T))->name));
}

// Only a shortage fails: 8 entries for 10 levels are reported, while 12 entries pass.
void table_covers_levels(std::size_t table_size, std::size_t levels, const std::string& what, eng::Validation& v) {
    if (table_size < levels)
        v.fail(what + " has " + std::to_string(table_size) + " entries for the level controller's " +
               std::to_string(levels) + " levels");
}

// The initialiser exists for its side effect: it adds the rules during static initialisation, and
// the bool merely gives it something to initialise.
const bool registered = [] {
    eng::SceneRules::add("countdown has a level controller", [](const eng::SceneCheck& scene, eng::Validation& v) {
        if (scene.scene_has("leveltimer") && !scene.scene_has("GamePlayController"))
            v.fail("a leveltimer counts down, but no GamePlayController is in the scene to fail the level");
    });
    eng::SceneRules::add("level tables cover every level", [](const eng::SceneCheck& scene, eng::Validation& v) {
        const auto* controller = find<GamePlayController>(scene);
        // A controller with play_mode set is exempt from the table checks.
        if (!controller || controller->play_mode) return;
        const std::size_t levels = controller->Levels.size();
        // Both columns are checked separately because leveltimer limits its row to the shorter
        // one, so one short column is enough to lose a level's time.
        if (const auto* timer = find<leveltimer>(scene)) {
            table_covers_levels(timer->time_given_min.size(), levels, "leveltimer time_given_min", v);
            table_covers_levels(timer->time_given_Sec.size(), levels, "leveltimer time_given_Sec", v);
        }
        if (const auto* kills = find<gp_manager>(scene))
            table_covers_levels(kills->Enemies_Lenght.size(), levels, "gp_manager Enemies_Lenght", v);
    });
    eng::SceneRules::add("spawn triggers have three enemies and companions", [](const eng::SceneCheck& scene, eng::Validation& v) {
        // A scene without these triggers may have shorter lists or no controller at all.
        if (!scene.scene_has("ins_enemy")) return;
        const auto* controller = find<GamePlayController>(scene);
        if (!controller) {
            v.fail("ins_enemy triggers spawn from the level controller, but no GamePlayController is in the scene");
            return;
        }
        // The shared rotation of the triggers takes the indexes 0, 1 and 2.
        const std::string where = "GamePlayController on \"" + controller->game_object().path() + "\": ";
        // The two lists are reported separately, so one check can name both shortages. ins_enemy
        // also tests the index when it spawns, but there a short list costs the player the spawn.
        if (controller->Enemy_AI.size() < 3)
            v.fail(where + "Enemy_AI holds " + std::to_string(controller->Enemy_AI.size()) +
                   " entries; the ins_enemy rotation needs 3");
        if (controller->Companion_Ai.size() < 3)
            v.fail(where + "Companion_Ai holds " + std::to_string(controller->Companion_Ai.size()) +
                   " entries; the ins_enemy rotation needs 3");
    });
    return true;
}();

}  // namespace
