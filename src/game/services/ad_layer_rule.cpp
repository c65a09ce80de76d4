// Scene rule: the callers of the ad layer use its class-wide references without testing them,
// so every scene with such a caller needs the facade and both adapters, in the scene itself or
// kept alive from an earlier one, enabled on active objects so that they start.
#include <string>
#include <string_view>

#include "platform/validation.hpp"

namespace {

// Behaviours that reach showads.inst or admobads.instance, or (the facade) both adapters.
constexpr std::string_view ad_layer_callers[] = {"GamePlayController", "mainmenucontroller", "showads"};
constexpr std::string_view ad_layer_parts[] = {"showads", "admobads", "placementads"};

bool will_start(const eng::Component& component, const eng::SceneCheck& scene) {
    return component.enabled() && scene.active_in_data(component.game_object());
}

const eng::Component* first_caller(const eng::SceneCheck& scene) {
    for (const eng::GameObject* o : scene.objects)
        for (auto& c : o->components())
            for (std::string_view caller : ad_layer_callers)
                if (!c->destroyed() && c->type().is_a(caller)) return c.get();
    return nullptr;
}

const bool registered = [] {
    eng::SceneRules::add("ad layer present", [](const eng::SceneCheck& scene, eng::Validation& v) {
        const eng::Component* caller = first_caller(scene);
        if (!caller) return;
        const std::string who = "\"" + caller->game_object().path() + "\" (" + std::string(caller->type_name()) + ")";
        for (std::string_view part : ad_layer_parts) {
            const eng::Component* found = scene.find_component(part);
            if (!found) {
                v.fail(who + " calls the ad layer, but no " + std::string(part) +
                       " is in the scene or kept alive from an earlier one");
            } else if (!will_start(*found, scene)) {
                v.fail(who + " calls the ad layer, but the " + std::string(part) + " on \"" +
                       found->game_object().path() + "\" is disabled or on an inactive object and never starts");
            }
        }
    });
    return true;
}();

}  // namespace
