// Scene rules of a gameplay scene: the countdown reports its time-out to the scene's level
// controller, every per-level table covers every level that the controller can open, and the
// cars placed at fixed offsets along the world's axes land on a road.
#include <cstdio>
#include <string>
#include <vector>

#include "game/flow/GamePlayController.hpp"
#include "game/flow/gp_manager.hpp"
#include "game/flow/ins_enemy.hpp"
#include "game/flow/leveltimer.hpp"
#include "platform/roads.hpp"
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

// Whether a car put at `point` comes down on the drivable surface of one of `roads`: within its
// width (not on a verge or in a barrier) and not over a jump's gap. The height is the road's own
// there, since the companions are placed at the height of what they are offset from, on a road
// that may climb in between.
bool lands_on_a_road(const std::vector<const eng::Road*>& roads, eng::vec3 point) {
    constexpr float car_height = 0.5f;
    for (const auto* road : roads) {
        const eng::vec3 surface = road->point_at(road->nearest_distance(point));
        if (road->on_surface({point.x, surface.y + car_height, point.z})) return true;
    }
    return false;
}

std::string at(eng::vec3 p) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.1f, %.1f, %.1f)", p.x, p.y, p.z);
    return text;
}

const bool registered = [] {
    eng::SceneRules::add("countdown has a level controller", [](const eng::SceneCheck& scene, eng::Validation& v) {
        if (scene.scene_has("leveltimer") && !scene.scene_has("GamePlayController"))
            v.fail("a leveltimer counts down, but no GamePlayController is in the scene to fail the level");
    });
    eng::SceneRules::add("level tables cover every level", [](const eng::SceneCheck& scene, eng::Validation& v) {
        const auto* controller = find<GamePlayController>(scene);
        if (!controller || controller->play_mode) return;
        const std::size_t levels = controller->Levels.size();
        if (const auto* timer = find<leveltimer>(scene)) {
            table_covers_levels(timer->time_given_min.size(), levels, "leveltimer time_given_min", v);
            table_covers_levels(timer->time_given_Sec.size(), levels, "leveltimer time_given_Sec", v);
        }
        if (const auto* kills = find<gp_manager>(scene))
            table_covers_levels(kills->Enemies_Lenght.size(), levels, "gp_manager Enemies_Lenght", v);
    });
    eng::SceneRules::add("spawn triggers have three enemies and companions", [](const eng::SceneCheck& scene, eng::Validation& v) {
        if (!scene.scene_has("ins_enemy")) return;
        const auto* controller = find<GamePlayController>(scene);
        if (!controller) {
            v.fail("ins_enemy triggers spawn from the level controller, but no GamePlayController is in the scene");
            return;
        }
        // The shared rotation of the triggers takes the indexes 0, 1 and 2.
        const std::string where = "GamePlayController on \"" + controller->game_object().path() + "\": ";
        if (controller->Enemy_AI.size() < 3)
            v.fail(where + "Enemy_AI holds " + std::to_string(controller->Enemy_AI.size()) +
                   " entries; the ins_enemy rotation needs 3");
        if (controller->Companion_Ai.size() < 3)
            v.fail(where + "Companion_Ai holds " + std::to_string(controller->Companion_Ai.size()) +
                   " entries; the ins_enemy rotation needs 3");
    });
    eng::SceneRules::add("companions spawn on a road", [](const eng::SceneCheck& scene, eng::Validation& v) {
        // Only a scene laid out on roads can be held to them; one of road pieces has no surface to ask.
        std::vector<const eng::Road*> roads;
        for (const auto* object : scene.objects)
            if (const auto* road = object->get_component<eng::Road>(); road && road->curve()) roads.push_back(road);
        if (roads.empty()) return;
        const auto* controller = find<GamePlayController>(scene);
        if (controller && !controller->play_mode)
            for (const auto& start : controller->player_positions) {
                if (!start) continue;
                const eng::vec3 companion = start->transform().position() + eng::vec3(0, 0, GamePlayController::companion_ahead_z);
                if (!lands_on_a_road(roads, companion))
                    v.fail("the companion of start point \"" + start->path() + "\" would spawn at " + at(companion) + ", " +
                           std::to_string(static_cast<int>(GamePlayController::companion_ahead_z)) + " m north of it, off every road");
            }
        for (const auto* object : scene.objects) {
            if (!object->get_component<ins_enemy>()) continue;
            const eng::vec3 companion = object->transform().position() + ins_enemy::companion_offset;
            if (!lands_on_a_road(roads, companion))
                v.fail("the companion of ins_enemy \"" + object->path() + "\" would spawn at " + at(companion) + ", off every road");
        }
    });
    return true;
}();

}  // namespace
