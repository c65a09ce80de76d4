/*
 * Holds string settings read from a JSON object, and one running copy of them for the whole
 * process. A file or value that does not fit is logged and remembered as a problem, and the load
 * still gives back a Settings object. The running copy is read from the asset root on first use;
 * reloading only drops it, and the next settings() call reads the file again.
 */
#include "platform/file_source.hpp"
#include "platform/settings.hpp"

#include <fmt/format.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/data/json_reader.hpp"
#include "platform/assets.hpp"
#include "platform/log.hpp"

namespace eng {

void Settings::problem(std::string text) {
    Log::error(text);
    problems_.push_back(std::move(text));
}

Settings Settings::from_file(const std::filesystem::path& file) {
    std::string text, error;
    if (!asset_files()->read(file, text, error)) {
        Settings s;
        s.origin_ = file.string();
        s.problem(fmt::format("{}: cannot open the settings file; every setting reads empty", s.origin_));
        return s;
    }
    return from_text(text, file.string());
}

Settings Settings::from_text(std::string_view text, std::string origin) {
    Settings s;
    s.origin_ = std::move(origin);
    nlohmann::json doc;
    if (std::string error; !data::parse_json(text, doc, error)) {
        s.problem(fmt::format("{}: malformed JSON ({}); every setting reads empty", s.origin_, error));
        return s;
    }
    if (!doc.is_object()) {
        s.problem(fmt::format("{}: expected an object of settings, got {}; every setting reads empty", s.origin_,
                              doc.type_name()));
        return s;
    }
    // Set only once the document is known to be an object, so get() can tell a missing key from a
    // file that could not be read. A single value of the wrong type does not clear it.
    s.readable_ = true;
    for (auto& [key, value] : doc.items()) {
        if (!value.is_string()) {
            s.problem(fmt::format("{}: key \"{}\": expected a string, got {}; the setting reads empty", s.origin_, key,
                                  value.type_name()));
            continue;
        }
        s.values_.emplace(key, value.get<std::string>());
    }
    return s;
}

std::optional<std::string> Settings::find(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

// Logs on each call for a missing key, where get_or() stays silent. A key that is present with an
// empty string is no error.
std::string Settings::get(std::string_view key) const {
    if (auto value = find(key)) return *value;
    if (readable_)
        Log::error(fmt::format("{}: key \"{}\": missing setting; it reads empty", origin_, key));
    else
        Log::error(fmt::format("{}: key \"{}\": the settings file could not be read; it reads empty", origin_, key));
    return {};
}

std::string Settings::get_or(std::string_view key, std::string_view fallback) const {
    if (auto value = find(key)) return *value;
    return std::string(fallback);
}

namespace {
std::mutex settings_mutex;
std::shared_ptr<const Settings> running_settings;
// Replaced settings stay alive: a caller may still hold the reference that settings() gave it.
std::vector<std::shared_ptr<const Settings>> retired_settings;

// Call it with settings_mutex held, as both callers do. Retired objects are not released while the
// program runs, so each replacement adds one.
void retire_running_settings() {
    if (running_settings) retired_settings.push_back(std::move(running_settings));
    running_settings.reset();
}
}  // namespace

const Settings& settings() {
    // Held through the file read, so two first callers cannot both load. The mutex is not
    // recursive: nothing that runs during the load may call settings().
    std::lock_guard lock(settings_mutex);
    if (!running_settings)
        running_settings = std::make_shared<const Settings>(Settings::from_file(Assets::root() / "settings.json"));
    return *running_settings;
}

void reload_settings() {
    std::lock_guard lock(settings_mutex);
    retire_running_settings();
}

void set_settings(Settings replacement) {
    std::lock_guard lock(settings_mutex);
    retire_running_settings();
    running_settings = std::make_shared<const Settings>(std::move(replacement));
}

}  // namespace eng
