/*
 * Holds a process-wide list of named rules behind a mutex, and answers what such a rule asks of a
 * built scene: whether it has a component of some type, and whether an object is active as its
 * data says.
 */
#include <algorithm>
#include <mutex>

#include "platform/validation.hpp"

namespace eng {

namespace {
struct RuleList {
    std::mutex mutex;
    std::vector<SceneRules::Entry> entries;
};
RuleList& rule_list() {
    static RuleList list;
    return list;
}

const Component* first_of(const std::vector<const GameObject*>& objects, std::string_view type_name) {
    for (const GameObject* o : objects)
        for (auto& c : o->components())
            if (!c->destroyed() && c->type().is_a(type_name)) return c.get();
    return nullptr;
}
}  // namespace

void SceneRules::add(std::string name, Rule rule) {
    auto& list = rule_list();
    std::lock_guard lock(list.mutex);
    list.entries.push_back({std::move(name), std::move(rule)});
}

// Returns a copy made under the lock, so the caller can run the rules unlocked and a rule may
// itself call add.
std::vector<SceneRules::Entry> SceneRules::all() {
    auto& list = rule_list();
    std::lock_guard lock(list.mutex);
    return list.entries;
}

const Component* SceneCheck::find_component(std::string_view type_name) const {
    if (const Component* c = first_of(objects, type_name)) return c;
    return first_of(kept_alive, type_name);
}

// Walks up to the root; an inactive ancestor gives false unless held_inactive lists it, since
// those were switched off only to stop the scene running.
bool SceneCheck::active_in_data(const GameObject& object) const {
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        const GameObject& o = t->game_object();
        if (!o.active_self() && std::find(held_inactive.begin(), held_inactive.end(), &o) == held_inactive.end())
            return false;
    }
    return true;
}

bool SceneCheck::scene_has(std::string_view type_name) const { return first_of(objects, type_name) != nullptr; }

}  // namespace eng
