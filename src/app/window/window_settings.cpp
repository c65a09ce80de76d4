/*
 * Turns text looked up by variable name into checked settings, one variable at a time. An unset or
 * empty variable keeps the struct's default; a filled one must parse in full before it is stored.
 * The first bad value ends the reading, so `error` speaks of one variable and the caller never
 * gets half-filled settings. The GL profile is not read here: the runner sets it afterwards.
 */
#include "app/window/window_settings.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <string_view>
#include <cstdlib>

namespace app::window {

std::optional<WindowSettings> WindowSettings::from_environment(const std::function<const char*(const char*)>& lookup,
                                                               std::string& error) {
    WindowSettings settings;
    const char* after = lookup(after_variable);
    if (after && *after) {
        char* end = nullptr;
        double seconds = std::strtod(after, &end);
        // No number at all leaves `end` at the start and trailing text leaves it short, so "2.5"
        // and "1e1" pass and "5s" fails. strtod() also reads "inf" and "nan", which isfinite()
        // turns away.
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
        // Lower-cased for the comparison only: "Shot.PNG" passes and keeps its spelling. tolower()
        // is undefined for negative char values, hence the cast to unsigned char.
        for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (extension != ".png" || path.filename() == ".png") {
            error = fmt::format("{}: expected a file name ending in \".png\", got \"{}\"", file_variable, file);
            return std::nullopt;
        }
        settings.screenshot_file = path;
    }
    const char* script = lookup(script_variable);
    if (script && *script) {
        std::error_code ec;
        // With an error_code this does not throw: a path that cannot be examined is refused like a
        // missing one, and so is a directory.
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
    const char* size = lookup(size_variable);
    if (size && *size) {
        const std::string_view text(size);
        const std::size_t cross = text.find('x');
        int width = 0, height = 0;
        auto whole_number = [](std::string_view digits, int& value) {
            // from_chars() would accept a minus sign, so the first character must be a digit;
            // front() needs the empty test before it.
            if (digits.empty() || digits.front() < '0' || digits.front() > '9') return false;
            auto [end, problem] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
            // A number too big for int sets `problem`, and leftover characters leave `end` short,
            // so "1080x2" is no height.
            return problem == std::errc() && end == digits.data() + digits.size();
        };
        // npos has to be ruled out first, since npos + 1 wraps to 0 and the whole text would be
        // read as the height.
        if (cross == std::string_view::npos || !whole_number(text.substr(0, cross), width) ||
            !whole_number(text.substr(cross + 1), height) || width < smallest_side || height < smallest_side ||
            width > largest_side || height > largest_side) {
            error = fmt::format("{}: expected WIDTHxHEIGHT, each from {} to {} pixels, got \"{}\"", size_variable,
                                smallest_side, largest_side, size);
            return std::nullopt;
        }
        settings.width = width;
        settings.height = height;
    }
    const char* timing = lookup(pass_timing_variable);
    if (timing && *timing) {
        std::string value = timing;
        if (value != "queries" && value != "finish") {
            error = fmt::format("{}: expected \"queries\" or \"finish\", got \"{}\"", pass_timing_variable, value);
            return std::nullopt;
        }
        settings.pass_timing = value;
    }
    return settings;
}

}  // namespace app::window
