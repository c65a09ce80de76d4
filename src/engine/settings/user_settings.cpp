/*
 * Reads and writes the player's settings file, and changes key bindings and graphics presets. A
 * file is taken key by key: a value that does not fit is logged, noted in `problems` and leaves
 * the setting as it was, while unknown keys are carried along and written back. Graphics are read
 * before the other keys, and bindings are settled together once all of them are in. A world loads
 * its settings on first use and shares that one object as a service; changes reach the disk only
 * through a save.
 */
#include "platform/user_settings.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/data/json_reader.hpp"
#include "platform/input.hpp"
#include "platform/log.hpp"
#include "platform/world.hpp"

namespace eng {

namespace {

// The stamp is sixteen characters without colons or spaces, so it fits the buffer and can go into
// a file name.
std::string utc_now() {
    std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
    return text;
}

std::string lower(std::string_view text) {
    std::string out(text);
    // The lambda takes unsigned char because std::tolower is undefined for the negative values a
    // plain char can hold in non-ASCII text.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

void problem(UserSettings& s, std::string text) {
    Log::warning(text);
    s.problems.push_back(std::move(text));
}

// A number outside the range is refused, not clamped: with `out` at 0.8, a value of 1.5 leaves
// 0.8. The type check comes first, since get<double>() throws on a string.
void read_volume(UserSettings& s, const nlohmann::json& value, const char* key, float& out) {
    if (!value.is_number() || !(value.get<double>() >= 0 && value.get<double>() <= 1)) {
        problem(s, fmt::format("{}: key \"{}\": expected a number from 0 to 1, got {}; using {}", s.file.string(), key,
                               value.dump(), out));
        return;
    }
    out = value.get<float>();
}

struct QualityPreset {
    const char* name;
    float render_scale;
    const char* shadows;
};
// The names also serve as the valid shadow qualities, so each `shadows` value must be one of them
// to be accepted when a saved file is read back.
constexpr QualityPreset quality_presets[] = {{"low", 0.5f, "low"}, {"medium", 0.6f, "medium"}, {"high", 1.0f, "high"}};

const QualityPreset* preset_named(std::string_view name) {
    for (const QualityPreset& preset : quality_presets)
        if (name == preset.name) return &preset;
    return nullptr;
}

// The quality first, as it sets the other two, which the file may then set on their own.
void read_graphics(UserSettings& s, const nlohmann::json& doc) {
    // Quality "low" with a render_scale of 0.8, for example, ends at 0.8 with low shadows. A
    // refused quality changes nothing, so the message can name the one still in force.
    if (auto it = doc.find("graphics_quality"); it != doc.end()) {
        if (!it->is_string() || !s.set_graphics_quality(it->get<std::string>()))
            problem(s, fmt::format("{}: key \"graphics_quality\": expected \"low\", \"medium\" or \"high\", got {}; using "
                                   "\"{}\"",
                                   s.file.string(), it->dump(), s.graphics_quality));
    }
    if (auto it = doc.find("render_scale"); it != doc.end()) {
        const bool fits = it->is_number() && it->get<double>() >= UserSettings::least_render_scale && it->get<double>() <= 1;
        if (fits)
            s.render_scale = it->get<float>();
        else
            problem(s, fmt::format("{}: key \"render_scale\": expected a number from {} to 1, got {}; using {}",
                                   s.file.string(), UserSettings::least_render_scale, it->dump(), s.render_scale));
    }
    if (auto it = doc.find("shadow_quality"); it != doc.end()) {
        if (it->is_string() && preset_named(it->get<std::string>()))
            s.shadow_quality = it->get<std::string>();
        else
            problem(s, fmt::format("{}: key \"shadow_quality\": expected \"low\", \"medium\" or \"high\", got {}; using "
                                   "\"{}\"",
                                   s.file.string(), it->dump(), s.shadow_quality));
    }
}

void read_seen_hints(UserSettings& s, const nlohmann::json& value) {
    if (!value.is_array()) {
        problem(s, fmt::format("{}: key \"seen_hints\": expected an array of hint names, got {}; every hint shows again",
                               s.file.string(), value.dump()));
        return;
    }
    // A bad entry costs only itself; the others are still read. The message counts entries from 0.
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i].is_string() && !value[i].get<std::string>().empty())
            s.seen_hints.insert(value[i].get<std::string>());
        else
            problem(s, fmt::format("{}: key \"seen_hints\" entry {}: expected a hint name, got {}; skipped",
                                   s.file.string(), i, value[i].dump()));
    }
}

// The bindings of a file are judged as a whole, so a swap (accelerate "s", brake "w") stands,
// while a key that two actions would share, or that always drives for another action, is taken
// from every action that the file moved onto it: each goes back to its default. The defaults
// never clash, so a few rounds settle it.
void settle_bindings(UserSettings& s) {
    const auto defaults = UserSettings::default_key_bindings();
    // Each round with a clash returns at least one moved action to its default, where it is no
    // longer picked, so the loop ends. One return can cause the next: with accelerate on "s" and
    // both brake and steer_left on "a", the first round sends brake back to "s", the second sends
    // accelerate back to "w", and the third finds nothing.
    for (;;) {
        std::vector<std::pair<std::string, std::string>> clashes;  // action, why
        for (const auto& [action, key] : s.key_bindings) {
            const std::string name = lower(key);
            if (name == defaults.at(action)) continue;
            // An action may take the fixed key that already drives it, such as "up" for
            // accelerate.
            if (auto fixed = fixed_drive_keys().find(name); fixed != fixed_drive_keys().end() && fixed->second != action) {
                clashes.emplace_back(action, fmt::format("always drives ({})", fixed->second));
                continue;
            }
            for (const auto& [other, bound] : s.key_bindings)
                if (other != action && lower(bound) == name) {
                    clashes.emplace_back(action, fmt::format("is also the key of {}", other));
                    break;
                }
        }
        if (clashes.empty()) return;
        // Changes wait until the whole round is judged, so two actions moved onto the same key
        // both go back, whatever their order in the map.
        for (const auto& [action, why] : clashes) {
            std::string& key = s.key_bindings.find(action)->second;
            problem(s, fmt::format("{}: key \"key_bindings/{}\": \"{}\" {}; using \"{}\"", s.file.string(), action, key,
                                   why, defaults.at(action)));
            key = defaults.at(action);
        }
    }
}

void read_bindings(UserSettings& s, const nlohmann::json& value) {
    if (!value.is_object()) {
        problem(s, fmt::format("{}: key \"key_bindings\": expected an object of action: key, got {}; using the "
                               "default keys",
                               s.file.string(), value.type_name()));
        return;
    }
    // Only actions already in the map are changed. settle_bindings() looks each one up in the
    // defaults with at(), which throws on a name that is not there.
    for (auto& [action, key] : value.items()) {
        auto known = s.key_bindings.find(action);
        if (known == s.key_bindings.end()) {
            problem(s, fmt::format("{}: key \"key_bindings/{}\": no such action; it is kept but does nothing",
                                   s.file.string(), action));
            // Stored under the same key that write_user_settings() starts its bindings from, so
            // the entry survives a save.
            s.unknown["key_bindings"][action] = key;
            continue;
        }
        if (!key.is_string() || !input::is_key_name(key.get<std::string>())) {
            problem(s, fmt::format("{}: key \"key_bindings/{}\": {} is not a key name; using \"{}\"", s.file.string(),
                                   action, key.dump(), known->second));
            continue;
        }
        known->second = key.get<std::string>();
    }
    settle_bindings(s);
}

}  // namespace

// settle_bindings() falls back on these without checking them, so no two may share a key and none
// may be a fixed key of another action.
std::map<std::string, std::string, std::less<>> UserSettings::default_key_bindings() {
    return {{"accelerate", "w"}, {"brake", "s"}, {"steer_left", "a"}, {"steer_right", "d"}, {"pause", "escape"}};
}

const std::map<std::string, std::string, std::less<>>& fixed_drive_keys() {
    static const std::map<std::string, std::string, std::less<>> keys{
        {"up", "accelerate"}, {"down", "brake"}, {"left", "steer_left"}, {"right", "steer_right"}, {"space", "handbrake"}};
    return keys;
}

// The first check that fails decides, and nothing is changed then. `taken` names the action that
// holds the key: asking for "space" for the brake gives "handbrake". A new key is stored in lower
// case and only in memory, so the caller has to save.
KeyRebind rebind_key(UserSettings& s, std::string_view action, std::string_view key) {
    auto own = s.key_bindings.find(action);
    if (own == s.key_bindings.end()) return {KeyRebind::Result::no_such_action, {}};
    // A file may spell a key in capitals; input reads any case, so the comparisons do too.
    const std::string name = lower(key);
    // rfind from position 0 tests for a prefix, so mouse and gamepad names are refused here
    // whatever is_key_name() says of them.
    if (!input::is_key_name(name) || name.rfind("mouse ", 0) == 0 || name.rfind("gamepad ", 0) == 0)
        return {KeyRebind::Result::not_a_key, {}};
    if (lower(own->second) == name) return {KeyRebind::Result::unchanged, {}};
    if (auto fixed = fixed_drive_keys().find(name); fixed != fixed_drive_keys().end() && fixed->second != action)
        return {KeyRebind::Result::taken, fixed->second};
    for (const auto& [other, bound] : s.key_bindings)
        if (other != action && lower(bound) == name) return {KeyRebind::Result::taken, other};
    own->second = name;
    return {KeyRebind::Result::bound, {}};
}

const std::vector<std::string>& UserSettings::graphics_qualities() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const QualityPreset& preset : quality_presets) out.emplace_back(preset.name);
        return out;
    }();
    return names;
}

// Sets all three graphics settings together or, for an unknown name, none of them.
bool UserSettings::set_graphics_quality(std::string_view quality) {
    const QualityPreset* preset = preset_named(quality);
    if (!preset) return false;
    graphics_quality = preset->name;
    render_scale = preset->render_scale;
    shadow_quality = preset->shadows;
    return true;
}

UserSettings read_user_settings(const std::filesystem::path& file) {
    UserSettings s;
    s.file = file;
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened gives the default settings without a problem being noted, so a
    // first start stays quiet.
    if (!in) return s;
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    nlohmann::json doc;
    if (std::string error; !data::parse_json(text.str(), doc, error))
        problem(s, fmt::format("{}: not a settings file ({}); using the default settings", file.string(), error));
    if (!doc.is_object()) {
        if (!doc.is_null())
            problem(s, fmt::format("{}: expected an object of settings, got {}; using the default settings",
                                   file.string(), doc.type_name()));
        // Kept aside so the player's file is never overwritten unseen.
        std::filesystem::path aside = file;
        aside += ".corrupt-" + utc_now();
        std::error_code ec;
        std::filesystem::rename(file, aside, ec);
        if (ec)
            problem(s, fmt::format("{}: cannot move it aside to {}: {}", file.string(), aside.string(), ec.message()));
        else
            Log::warning(fmt::format("{}: the unreadable settings file was moved to {}", file.string(), aside.string()));
        // `file` in the settings still holds the original path, so a later save writes a fresh
        // file there.
        return s;
    }
    read_graphics(s, doc);
    for (auto& [key, value] : doc.items()) {
        // Already handled by read_graphics(); without this skip they would land in `unknown`.
        if (key == "graphics_quality" || key == "render_scale" || key == "shadow_quality")
            continue;
        else if (key == "music_volume")
            read_volume(s, value, "music_volume", s.music_volume);
        else if (key == "effects_volume")
            read_volume(s, value, "effects_volume", s.effects_volume);
        else if (key == "fullscreen") {
            if (value.is_boolean())
                s.fullscreen = value.get<bool>();
            else
                problem(s, fmt::format("{}: key \"fullscreen\": expected true or false, got {}; using false",
                                       file.string(), value.dump()));
        } else if (key == "gl_profile") {
            if (value.is_string() && (value.get<std::string>() == "gl" || value.get<std::string>() == "gles"))
                s.gl_profile = value.get<std::string>();
            else
                problem(s, fmt::format("{}: key \"gl_profile\": expected \"gl\" or \"gles\", got {}; using \"gl\"",
                                       file.string(), value.dump()));
        } else if (key == "key_bindings")
            read_bindings(s, value);
        else if (key == "seen_hints")
            read_seen_hints(s, value);
        else
            s.unknown[key] = value;  // a later version's setting: kept, not lost
    }
    return s;
}

bool write_user_settings(const UserSettings& s) {
    if (s.file.empty()) return false;
    // Starts from the unknown keys and writes the known ones over them, so foreign settings
    // survive and known values win.
    nlohmann::json doc = s.unknown;
    doc["music_volume"] = s.music_volume;
    doc["effects_volume"] = s.effects_volume;
    doc["fullscreen"] = s.fullscreen;
    doc["gl_profile"] = s.gl_profile;
    doc["graphics_quality"] = s.graphics_quality;
    doc["render_scale"] = s.render_scale;
    doc["shadow_quality"] = s.shadow_quality;
    // contains() has to come first: `s` is const, and operator[] on a const json object must not
    // be asked for a key it lacks.
    nlohmann::json bindings = s.unknown.contains("key_bindings") ? s.unknown["key_bindings"] : nlohmann::json::object();
    for (const auto& [action, key] : s.key_bindings) bindings[action] = key;
    doc["key_bindings"] = bindings;
    if (!s.seen_hints.empty()) doc["seen_hints"] = s.seen_hints;  // a file without hints stays as it was
    std::filesystem::path temp = s.file;
    // Written beside the real file and then renamed over it, so a write that fails half way leaves
    // the old settings whole.
    temp += ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << doc.dump(2) << '\n';
        // Pushes the buffered text out before the check, so a full disk shows up there and not
        // after the rename. The end of the block closes the file.
        out.flush();
        if (!out) {
            Log::error(fmt::format("{}: cannot write the settings", temp.string()));
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, s.file, ec);
    if (ec) {
        Log::error(fmt::format("{}: cannot replace the settings file: {}", s.file.string(), ec.message()));
        return false;
    }
    return true;
}

UserSettings& user_settings(World& world) {
    // Later calls return this same object, so a change made through one reference is seen by every
    // holder. A world without a data directory reads no file at all.
    if (auto* s = world.service<UserSettings>()) return *s;
    auto loaded = std::make_shared<UserSettings>(
        world.data_dir().empty() ? UserSettings{} : read_user_settings(world.data_dir() / UserSettings::file_name));
    world.set_service<UserSettings>(loaded);
    return *loaded;
}

bool save_user_settings(World& world) {
    UserSettings& s = user_settings(world);
    // With no file to write to, the answer is false and nothing is logged.
    if (s.file.empty()) return false;
    return write_user_settings(s);
}

}  // namespace eng
