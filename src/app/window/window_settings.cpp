/*
 * Builds the settings of a windowed run from four optional variables, read through a lookup
 * function so that a caller can supply values without touching the real environment. An unset or
 * empty variable keeps its default, and the first bad one ends the reading with an error.
 */
#include "app/window/window_settings.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>

namespace app::window {

std::optional<WindowSettings> WindowSettings::from_environment(const std::function<const char*(const char*)>& lookup,
                                                               std::string& error) {
    WindowSettings settings;
    const char* after = lookup(after_variable);
    if (after && *after) {
        char* end = nullptr;
        double seconds = std::strtod(after, &end);
        // The whole text has to be a number: "abc" leaves end at the start, "5s" leaves it at the
        // "s", and the finite check refuses "inf" and "nan", which strtod accepts.
        if (end == after || *end != '\0' || !std::isfinite(seconds) || seconds < 0) {
            error = fmt::format("{}: expected a number of seconds (0 or more), got \"{}\"", after_variable, after);
            return std::nullopt;
        }
        settings.screenshot_after = seconds;
    }
    const char* file = lookup(file_variable);
    if (file && *file) {
        std::filesystem::path path(file);
        std::string extension = path.extension().string();
        // Lower-cased so that "shot.PNG" passes too. The cast matters because tolower is undefined
        // for negative char values.
        for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (extension != ".png" || path.filename() == ".png") {
            error = fmt::format("{}: expected a file name ending in \".png\", got \"{}\"", file_variable, file);
            return std::nullopt;
        }
        settings.screenshot_file = path;
    }
    const char* script = lookup(script_variable);
    if (script && *script) {
        // With an error code the check does not throw on a file system error; such a path simply
        // counts as no file.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(script, ec)) {
            error = fmt::format("{}: no scenario script at \"{}\"", script_variable, script);
            return std::nullopt;
        }
        settings.setup_script = std::filesystem::path(script);
    }
    const char* stats = lookup(stats_variable);
    if (stats && *stats) {
        std::string value = stats;
        if (value != "0" && value != "1") {
            error = fmt::format("{}: expected 1 or 0, got \"{}\"", stats_variable, value);
            return std::nullopt;
        }
        settings.frame_stats = value == "1";
    }
    return settings;
}

}  // namespace app::window
