// Scene rule: the callers of the ad layer use its class-wide references without testing them,
// so every scene with such a caller needs the facade and both adapters, in the scene itself or
// kept alive from an earlier one, enabled on active objects so that they start, and started
// before any caller that reaches them from its own start. The layer's types carry a start order
// ahead of the ordinary ones, so that holds wherever the layer sits in the scene; the rule
// keeps it so.
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <string_view>

#include "platform/validation.hpp"

namespace {

// Behaviours that reach showads.inst or admobads.instance, or (the facade) both adapters.
constexpr std::string_view ad_layer_callers[] = {"GamePlayController", "mainmenucontroller", "showads"};
constexpr std::string_view ad_layer_parts[] = {"showads", "admobads", "placementads"};
// Callers that reach the layer from their own start.
constexpr std::string_view start_callers[] = {"GamePlayController", "mainmenucontroller"};

bool will_start(const eng::Component& component, const eng::SceneCheck& scene) {
    return component.enabled() && scene.active_in_data(component.game_object());
}

// Where a component of the scene joins the start pass: its object's place in the scene, then
// its place on the object. Empty for one kept alive, which started in an earlier scene.
std::optional<std::pair<std::size_t, std::size_t>> start_position(const eng::Component& component,
                                                                  const eng::SceneCheck& scene) {
    for (std::size_t o = 0; o < scene.objects.size(); ++o) {
        if (scene.objects[o] != &component.game_object()) continue;
        const auto& components = scene.objects[o]->components();
        for (std::size_t c = 0; c < components.size(); ++c)
            if (components[c].get() == &component) return std::pair{o, c};
    }
    return std::nullopt;
}

// In one start pass the lower start order goes first, then the order in which components join.
bool starts_before(const eng::Component& part, const eng::Component& caller, const eng::SceneCheck& scene) {
    auto part_at = start_position(part, scene);
    if (!part_at) return true;
    if (part.type().start_order != caller.type().start_order) return part.type().start_order < caller.type().start_order;
    auto caller_at = start_position(caller, scene);
    return !caller_at || *part_at < *caller_at;
}

std::string described(const eng::Component& component) {
    return "\"" + component.game_object().path() + "\" (" + std::string(component.type_name()) + ")";
}

bool is_start_caller(const eng::Component& component) {
    for (std::string_view type : start_callers)
        if (component.type().is_a(type)) return true;
    return false;
}

// The first caller that reaches the layer from its start before `part` has started, if any.
const eng::Component* late_start_caller(const eng::Component& part, const eng::SceneCheck& scene) {
    for (const eng::GameObject* o : scene.objects)
        for (auto& c : o->components())
            if (!c->destroyed() && is_start_caller(*c) && will_start(*c, scene) && !starts_before(part, *c, scene))
                return c.get();
    return nullptr;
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
        const std::string who = described(*caller);
        for (std::string_view part : ad_layer_parts) {
            const eng::Component* found = scene.find_component(part);
            if (!found) {
                v.fail(who + " calls the ad layer, but no " + std::string(part) +
                       " is in the scene or kept alive from an earlier one");
            } else if (!will_start(*found, scene)) {
                v.fail(who + " calls the ad layer, but the " + std::string(part) + " on \"" +
                       found->game_object().path() + "\" is disabled or on an inactive object and never starts");
            } else if (const eng::Component* late = late_start_caller(*found, scene)) {
                v.fail(described(*late) + " reaches the ad layer from its start, but the " + std::string(part) +
                       " on \"" + found->game_object().path() + "\" starts after it");
            }
        }
    });
    return true;
}();

}  // namespace
