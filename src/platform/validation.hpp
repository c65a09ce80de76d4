#pragma once
// Scene-level rules: what a whole scene's data must guarantee, beyond one component's rules
// (TypeBuilder::rule). Every rule runs on every scene load and in the asset check.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reflect.hpp"

namespace eng {

class Template;
struct SceneCheck;

// The other scenes of the build list, for rules that compare one scene with another (a shop's
// row of cars with the cars a level spawns). Everything it builds is inert: no behaviour of it
// ever runs, and the other scenes' own rules are not run again.
class SceneLookup {
public:
    virtual ~SceneLookup() = default;
    // Every scene of the build list, in order.
    virtual const std::vector<std::string>& scene_names() const = 0;
    // The named scene as its file has it; null for the scene being checked, for a name outside
    // the build list and for a scene whose data is refused (its own load reports why).
    virtual const SceneCheck* scene(std::string_view name) = 0;
    // The objects of one instance of the template, root first, parents before children.
    virtual std::vector<const GameObject*> template_objects(const Template& tmpl) = 0;
};

// The scene being checked.
struct SceneCheck {
    std::string scene_name;
    std::string file;
    // Every object of the new scene, parents before children.
    std::vector<const GameObject*> objects;
    // Objects kept alive from earlier scenes of the running world; empty in the asset check.
    std::vector<const GameObject*> kept_alive;
    // Roots that the file declares active but the check holds inactive, so that nothing of the
    // scene runs while it is checked.
    std::vector<const GameObject*> held_inactive;
    // The rest of the build list; null where there is none (a scene made in code, say).
    SceneLookup* others = nullptr;

    // Active in the hierarchy as the scene data has it, whatever the check holds.
    bool active_in_data(const GameObject& object) const;

    // The first component of that type (or a type derived from it), in the scene or kept alive.
    const Component* find_component(std::string_view type_name) const;
    // Does any object of the scene carry a component of that type (or derived from it)?
    bool scene_has(std::string_view type_name) const;
};

class SceneRules {
public:
    using Rule = std::function<void(const SceneCheck&, Validation&)>;
    // Registers a rule from a static initialiser; the name appears in every problem it finds.
    static void add(std::string name, Rule rule);
    struct Entry {
        std::string name;
        Rule rule;
    };
    static std::vector<Entry> all();
};

}  // namespace eng
