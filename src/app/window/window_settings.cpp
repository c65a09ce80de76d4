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
        for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (extension != ".png" || path.filename() == ".png") {
            error = fmt::format("{}: expected a file name ending in \".png\", got \"{}\"", file_variable, file);
            return std::nullopt;
        }
        settings.screenshot_file = path;
    }
    return settings;
}

}  // namespace app::window
