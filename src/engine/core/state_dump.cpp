// The state dump: the whole world as JSON, for scenarios, tests and people.
#include <nlohmann/json.hpp>

#include "world_impl.hpp"

namespace eng {

namespace {
nlohmann::json vec(vec3 v) { return nlohmann::json::array({v.x, v.y, v.z}); }

// Length of the well-formed UTF-8 sequence at s[i], or 0 when the byte there starts none.
std::size_t utf8_sequence_length(std::string_view s, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
    std::size_t n = 0;
    // Leads C0 and C1 could only start overlong forms, and F5 upwards lies past U+10FFFF, so like
    // stray continuation bytes they leave n at 0. For E2 82 AC the lead gives 3 and both later
    // bytes pass the mask test, so the result is 3.
    if (lead >= 0xC2 && lead <= 0xDF)
        n = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        n = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        n = 4;
    // Has to come before the loop, which would otherwise read past the end of a text cut off in
    // mid-sequence.
    if (n == 0 || i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // These cases show only in the second byte: ED A0 80 has proper continuation bytes, but A0 is
    // above 9F, so it is refused as a surrogate.
    unsigned char second = byte(i + 1);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second > 0x8F))
        return 0;  // overlong forms, surrogates and code points past U+10FFFF
    return n;
}

// Saved values and log lines that quote a damaged file can hold bytes that are not UTF-8; the
// JSON writer refuses those, so each such byte is shown as U+FFFD instead.
std::string readable_text(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = utf8_sequence_length(s, i);
        // Just one byte is skipped, so a good sequence right after a bad byte survives. The bytes
        // 61 FF 62 become 61 EF BF BD 62.
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(s, i, n);
            i += n;
        }
    }
    return out;
}

bool is_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = utf8_sequence_length(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

void make_writable(nlohmann::json& value) {
    if (value.is_string()) {
        auto& text = value.get_ref<std::string&>();
        // Tested first so that well-formed text is not copied.
        if (!is_utf8(text)) text = readable_text(text);
    } else if (value.is_array()) {
        for (auto& element : value) make_writable(element);
    } else if (value.is_object()) {
        bool keys_ok = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            // Values are repaired in this same pass, so the early return below leaves none undone.
            make_writable(it.value());
            keys_ok = keys_ok && is_utf8(it.key());
        }
        if (keys_ok) return;
        // The keys of a JSON object cannot be changed in place, so the object is rebuilt under
        // repaired keys and its values are moved over.
        nlohmann::json fixed = nlohmann::json::object();
        for (auto it = value.begin(); it != value.end(); ++it) fixed[readable_text(it.key())] = std::move(it.value());
        value = std::move(fixed);
    }
}

nlohmann::json dump_component(const Component& c) {
    nlohmann::json out;
    out["type"] = std::string(c.type_name());
    out["enabled"] = c.enabled();
    nlohmann::json fields = nlohmann::json::object();
    for (const FieldInfo* f : c.type().all_fields()) {
        // A field that throws loses only its own value: the message takes its place and the other
        // fields are still dumped.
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
        // Whatever is not an int is read as a string; std::get throws if the entry holds another
        // type.
        if (auto* i = std::get_if<int>(&entry.value))
            prefs[entry.key] = *i;
        else
            prefs[entry.key] = std::get<std::string>(entry.value);
    }
    state["prefs"] = std::move(prefs);

    nlohmann::json objects = nlohmann::json::array();
    for (auto& o : objects_) {
        // Objects already marked destroyed can still sit in the list and are left out; inactive
        // ones are dumped.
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

    // The systems write into the same JSON object. They run before the log is read, so lines they
    // log while dumping can still appear in it.
    for (auto& s : systems_) s->dump(state);

    nlohmann::json log = nlohmann::json::array();
    for (auto& line : Log::lines()) log.push_back({{"level", std::string(to_string(line.level))}, {"text", line.text}});
    state["log"] = std::move(log);
    // The log keeps only its newest lines: say how many that is and how many went before.
    state["log_kept"] = Log::kept_lines();
    state["log_dropped"] = Log::dropped_count();
    // Runs last so that it also covers text the systems and the log added.
    make_writable(state);
    return state;
}

}  // namespace eng
