// The state dump: the whole world as JSON, for scenarios, tests and people.
#include <nlohmann/json.hpp>

#include "world_impl.hpp"

namespace eng {

namespace {
nlohmann::json vec(vec3 v) { return nlohmann::json::array({v.x, v.y, v.z}); }

nlohmann::json dump_component(const Component& c) {
    nlohmann::json out;
    out["type"] = std::string(c.type_name());
    out["enabled"] = c.enabled();
    nlohmann::json fields = nlohmann::json::object();
    for (const FieldInfo* f : c.type().all_fields()) {
        try {
            fields[f->name] = f->dump(c);
        } catch (const std::exception& e) {
            fields[f->name] = std::string("<unreadable: ") + e.what() + ">";
        }
    }
    out["fields"] = std::move(fields);
    return out;
}
}  // namespace

nlohmann::json World::dump_state() const {
    nlohmann::json state;
    state["scene"] = {{"index", scene_index_}, {"name", scene_name_}};
    state["time_scale"] = time_scale_;
    state["game_time"] = game_time_;
    state["frame"] = frame_count_;

    nlohmann::json prefs = nlohmann::json::object();
    for (auto& entry : store().entries()) {
        if (auto* i = std::get_if<int>(&entry.value))
            prefs[entry.key] = *i;
        else
            prefs[entry.key] = std::get<std::string>(entry.value);
    }
    state["prefs"] = std::move(prefs);

    nlohmann::json objects = nlohmann::json::array();
    for (auto& o : objects_) {
        if (o->destroyed()) continue;
        nlohmann::json entry;
        entry["path"] = o->path();
        entry["tag"] = o->tag();
        entry["active_self"] = o->active_self();
        entry["active"] = o->active_in_hierarchy();
        entry["keep_alive"] = is_kept_alive(*o);
        entry["position"] = vec(o->transform().position());
        entry["rotation_euler"] = vec(math::to_euler(o->transform().rotation()));
        nlohmann::json components = nlohmann::json::array();
        for (auto& c : o->components())
            if (!c->destroyed()) components.push_back(dump_component(*c));
        entry["components"] = std::move(components);
        objects.push_back(std::move(entry));
    }
    state["objects"] = std::move(objects);

    for (auto& s : systems_) s->dump(state);

    nlohmann::json log = nlohmann::json::array();
    for (auto& line : Log::lines()) log.push_back({{"level", std::string(to_string(line.level))}, {"text", line.text}});
    state["log"] = std::move(log);
    return state;
}

}  // namespace eng
