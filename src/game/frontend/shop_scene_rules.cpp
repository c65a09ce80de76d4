// Scene rules of the coin shops: the shops store an index that other scenes use directly, so the
// car shop's row must list the cars in the order the levels spawn them, and the gun shop's row the
// guns in the order the player's cars carry them. Shop models are named as what they stand for:
// a car model as its player-car template, a gun model as the gun object on the car.
#include <string>

#include "game/flow/GamePlayController.hpp"
#include "game/frontend/GunSelection.hpp"
#include "game/frontend/Selectcar.hpp"
#include "platform/registration.hpp"
#include "platform/validation.hpp"
#include "platform/world.hpp"

namespace {

template <class T>
const T* find(const eng::SceneCheck& scene) {
    return dynamic_cast<const T*>(scene.find_component(eng::TypeRegistry::find(typeid(T))->name));
}

// Level scenes of the build list whose controller spawns a car from the stored choice.
template <class Visit>
void each_level(const eng::SceneCheck& scene, Visit&& visit) {
    if (!scene.others) return;
    for (const std::string& name : scene.others->scene_names()) {
        const eng::SceneCheck* other = scene.others->scene(name);
        if (!other) continue;
        const auto* controller = find<GamePlayController>(*other);
        if (controller && !controller->play_mode) visit(name, *controller);
    }
}

std::string last_name(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The gun objects of the gun display on a car, by name, read through reflection so the rule
// needs nothing of the combat code but its data.
std::vector<std::string> gun_names(const std::vector<const eng::GameObject*>& car) {
    for (const eng::GameObject* o : car)
        for (auto& c : o->components()) {
            if (c->destroyed() || !c->type().is_a("purchaseguns")) continue;
            const eng::FieldInfo* guns = c->type().find_field("guns");
            if (!guns) return {};
            std::vector<std::string> names;
            for (auto& entry : guns->dump(*c)) names.push_back(entry.is_string() ? last_name(entry.get<std::string>()) : "");
            return names;
        }
    return {};
}

void cars_match_levels(const eng::SceneCheck& scene, eng::Validation& v) {
    const auto* shop = find<Selectcar>(scene);
    if (!shop) return;
    each_level(scene, [&](const std::string& level, const GamePlayController& controller) {
        if (controller.player_cars.size() < shop->Cars.size())
            v.fail("Selectcar offers " + std::to_string(shop->Cars.size()) + " cars but GamePlayController in " + level +
                   " spawns only " + std::to_string(controller.player_cars.size()));
        for (std::size_t i = 0; i < shop->Cars.size() && i < controller.player_cars.size(); ++i) {
            if (!shop->Cars[i] || !controller.player_cars[i]) continue;
            const std::string& shown = shop->Cars[i]->name();
            const std::string& spawned = controller.player_cars[i]->name();
            if (shown != spawned)
                v.fail("Selectcar Cars/" + std::to_string(i) + " is \"" + shown + "\" but GamePlayController player_cars/" +
                       std::to_string(i) + " in " + level + " spawns \"" + spawned + "\"");
        }
    });
}

void guns_match_cars(const eng::SceneCheck& scene, eng::Validation& v) {
    const auto* shop = find<GunSelection>(scene);
    if (!shop || !scene.others) return;
    each_level(scene, [&](const std::string& level, const GamePlayController& controller) {
        for (const auto& car : controller.player_cars) {
            if (!car) continue;
            std::vector<std::string> guns = gun_names(scene.others->template_objects(*car));
            if (guns.empty()) continue;  // a car without a gun display shows no gun at all
            std::string where = "purchaseguns on " + car->name() + " (spawned in " + level + ")";
            if (guns.size() < shop->Cars.size())
                v.fail("GunSelection offers " + std::to_string(shop->Cars.size()) + " guns but " + where + " has only " +
                       std::to_string(guns.size()));
            for (std::size_t i = 0; i < shop->Cars.size() && i < guns.size(); ++i) {
                if (!shop->Cars[i]) continue;
                if (shop->Cars[i]->name() != guns[i])
                    v.fail("GunSelection Cars/" + std::to_string(i) + " is \"" + shop->Cars[i]->name() + "\" but " + where +
                           " has \"" + guns[i] + "\" at guns/" + std::to_string(i));
            }
        }
    });
}

const bool registered = [] {
    eng::SceneRules::add("car shop lists the cars the levels spawn", cars_match_levels);
    eng::SceneRules::add("gun shop lists the guns the cars carry", guns_match_cars);
    return true;
}();

}  // namespace
