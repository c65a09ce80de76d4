// Scene rules of the coin shops: the shops store an index that other scenes use directly, so the
// car shop's row must list the cars in the order the levels spawn them, and the gun shop's row the
// guns in the order the player's cars carry them. Shop models are named as what they stand for:
// a car model as its player-car template, a gun model as the gun object on the car. The car
// shop's stat bars rank its cars as they drive: each car template is test-driven.
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "game/flow/GamePlayController.hpp"
#include "game/flow/SelectedCarSpawner.hpp"
#include "game/frontend/GunSelection.hpp"
#include "game/frontend/Selectcar.hpp"
#include "platform/json.hpp"
#include "platform/registration.hpp"
#include "platform/validation.hpp"
#include "platform/vehicles.hpp"
#include "platform/world.hpp"

namespace {

template <class T>
const T* find(const eng::SceneCheck& scene) {
    return dynamic_cast<const T*>(scene.find_component(eng::TypeRegistry::find(typeid(T))->name));
}

// What spawns a car from the stored choice in one scene: a level's controller, or the spawner
// of a scene that sets itself up (Free Mode).
struct CarSource {
    const char* owner;
    const std::vector<eng::TemplateRef>& player_cars;
};

// Scenes of the build list that spawn a car from the stored choice.
template <class Visit>
void each_level(const eng::SceneCheck& scene, Visit&& visit) {
    if (!scene.others) return;
    for (const std::string& name : scene.others->scene_names()) {
        const eng::SceneCheck* other = scene.others->scene(name);
        if (!other) continue;
        const auto* controller = find<GamePlayController>(*other);
        if (controller && !controller->play_mode) visit(name, CarSource{"GamePlayController", controller->player_cars});
        if (const auto* spawner = find<SelectedCarSpawner>(*other)) visit(name, CarSource{"SelectedCarSpawner", spawner->player_cars});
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
    each_level(scene, [&](const std::string& level, const CarSource& controller) {
        if (controller.player_cars.size() < shop->Cars.size())
            v.fail("Selectcar offers " + std::to_string(shop->Cars.size()) + " cars but " + controller.owner + " in " + level +
                   " spawns only " + std::to_string(controller.player_cars.size()));
        for (std::size_t i = 0; i < shop->Cars.size() && i < controller.player_cars.size(); ++i) {
            if (!shop->Cars[i] || !controller.player_cars[i]) continue;
            const std::string& shown = shop->Cars[i]->name();
            const std::string& spawned = controller.player_cars[i]->name();
            if (shown != spawned)
                v.fail("Selectcar Cars/" + std::to_string(i) + " is \"" + shown + "\" but " + controller.owner + " player_cars/" +
                       std::to_string(i) + " in " + level + " spawns \"" + spawned + "\"");
        }
    });
}

void guns_match_cars(const eng::SceneCheck& scene, eng::Validation& v) {
    const auto* shop = find<GunSelection>(scene);
    if (!shop || !scene.others) return;
    each_level(scene, [&](const std::string& level, const CarSource& controller) {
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

// A bar's fill as the scene file has it (0.95), a figure to a tenth (148.8).
std::string shortest(float value) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}
std::string one_decimal(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(value));
    return text;
}

// One stat bar and the figure it stands for.
struct Bar {
    const char* field;
    const std::vector<float> Selectcar::*values;
    const char* figure;  // "top speed is 150.0 km/h"
    float eng::CarFigures::*measured;
    bool smaller_is_better;
    const char* unit;
};

// The first pair of cars whose bar puts one above the other while it drives no better.
std::optional<std::pair<std::size_t, std::size_t>> first_misranked(const std::vector<float>& values,
                                                                     const std::vector<eng::CarFigures>& figures, const Bar& bar) {
    const std::size_t n = std::min(values.size(), figures.size());
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            if (!(values[i] > values[j])) continue;
            const float a = figures[i].*bar.measured, b = figures[j].*bar.measured;
            if (!(bar.smaller_is_better ? a < b : a > b)) return std::pair{i, j};
        }
    return std::nullopt;
}

void bars_match_driving(const eng::SceneCheck& scene, eng::Validation& v) {
    const auto* shop = find<Selectcar>(scene);
    if (!shop || !scene.others) return;
    // The cars as the first level that spawns them has them (the rule above keeps the rest in step).
    std::vector<std::string> names;
    std::vector<eng::CarFigures> figures;
    bool read = false;
    each_level(scene, [&](const std::string&, const CarSource& controller) {
        if (read) return;
        read = true;
        for (std::size_t i = 0; i < shop->Cars.size() && i < controller.player_cars.size(); ++i) {
            const auto& car = controller.player_cars[i];
            std::vector<const eng::GameObject*> objects;
            if (car) objects = scene.others->template_objects(*car);
            if (objects.empty() || !objects.front()->get_component<eng::CarController>()) return;
            names.push_back(car->name());
            figures.push_back(eng::vehicles::test_drive(*objects.front()));
        }
    });
    const Bar bars[] = {
        {"speed_value", &Selectcar::speed_value, "top speed", &eng::CarFigures::top_speed_kmh, false, "km/h"},
        {"handling_value", &Selectcar::handling_value, "turning circle at 50 km/h", &eng::CarFigures::turning_circle_metres,
         true, "m"},
        {"breaked_value", &Selectcar::breaked_value, "braking distance from 100 km/h", &eng::CarFigures::braking_metres, true,
         "m"},
    };
    for (const Bar& bar : bars) {
        const std::vector<float>& values = shop->*bar.values;
        if (auto pair = first_misranked(values, figures, bar)) {
            const auto [i, j] = *pair;
            const std::string bar_i = std::string(bar.field) + "/" + std::to_string(i);
            const std::string bar_j = std::string(bar.field) + "/" + std::to_string(j);
            v.fail("Selectcar " + bar_i + " (" + shortest(values[i]) + ") ranks " + names[i] + " above " + names[j] + " (" +
                   bar_j + ": " + shortest(values[j]) + "), but " + names[i] + "'s " + bar.figure + " is " +
                   one_decimal(figures[i].*bar.measured) + " " + bar.unit + " and " + names[j] + "'s " +
                   one_decimal(figures[j].*bar.measured) + " " + bar.unit);
        }
    }
}

const bool registered = [] {
    eng::SceneRules::add("car shop lists the cars the levels spawn", cars_match_levels);
    eng::SceneRules::add("gun shop lists the guns the cars carry", guns_match_cars);
    eng::SceneRules::add("car shop's stat bars rank the cars as they drive", bars_match_driving);
    return true;
}();

}  // namespace
