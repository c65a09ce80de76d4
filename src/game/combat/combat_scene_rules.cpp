// Scene rules of combat: the player's car shows its health through the level controller's
// health text and bar, so a scene whose player car (placed, or spawned by the controller) is a
// player_obj needs both set.
#include <string>
#include <vector>

#include "game/combat/DamageManager.hpp"
#include "game/flow/GamePlayController.hpp"
#include "game/flow/SelectedCarSpawner.hpp"
#include "platform/validation.hpp"
#include "platform/world.hpp"

namespace {

// The player_obj receivers a template would bring, found by building it switched off in a
// scratch world of its own, so nothing of it runs.
std::vector<std::string> player_objects_of(const eng::Template& tmpl) {
    std::vector<std::string> found;
    eng::World scratch;
    {
        eng::World::CreationBatch batch(scratch);
        eng::GameObject& root = tmpl.build(scratch);
        root.set_active(false);
    }
    for (const auto& o : scratch.objects())
        if (const auto* d = o->get_component<DamageManager>(); d && d->player_obj) found.push_back(o->path());
    return found;
}

void check_health_display(const GamePlayController& controller, const std::string& where, eng::Validation& v) {
    std::string missing;
    if (!controller.health_no) missing = "health_no";
    if (!controller.Health_bar) missing += missing.empty() ? "Health_bar" : " and Health_bar";
    if (!missing.empty())
        v.fail("GamePlayController on \"" + controller.game_object().path() + "\" lacks " + missing + ", which the player_obj DamageManager on " +
               where + " writes on every hit");
}

const bool registered = [] {
    eng::SceneRules::add("the player car's health has a display", [](const eng::SceneCheck& scene, eng::Validation& v) {
        const auto* controller = dynamic_cast<const GamePlayController*>(scene.find_component("GamePlayController"));
        for (const eng::GameObject* o : scene.objects)
            if (const auto* d = o->get_component<DamageManager>(); d && d->player_obj) {
                if (!controller)
                    v.fail("the player_obj DamageManager on \"" + o->path() + "\" needs a GamePlayController in the scene");
                else
                    check_health_display(*controller, "\"" + o->path() + "\"", v);
            }
        auto check_cars = [&](const std::vector<eng::TemplateRef>& cars, const std::string& owner) {
            for (std::size_t i = 0; i < cars.size(); ++i) {
                const auto& car = cars[i];
                if (!car) continue;
                for (const std::string& path : player_objects_of(*car)) {
                    const std::string where = "\"" + path + "\" of " + owner + "player_cars/" + std::to_string(i) + " (" + car->name() + ")";
                    if (!controller)
                        v.fail("the player_obj DamageManager on " + where + " needs a GamePlayController in the scene");
                    else
                        check_health_display(*controller, where, v);
                }
            }
        };
        // A scene that sets itself up spawns the chosen car through its spawner, whatever the
        // controller's mode.
        for (const eng::GameObject* o : scene.objects)
            if (const auto* spawner = o->get_component<SelectedCarSpawner>())
                check_cars(spawner->player_cars, "SelectedCarSpawner on \"" + o->path() + "\" ");
        if (!controller || controller->play_mode) return;
        check_cars(controller->player_cars, "");
    });
    return true;
}();

}  // namespace
