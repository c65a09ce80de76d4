#pragma once
// How the windowed run is set up from outside: the window's first size and, for tooling, a
// screenshot taken after some seconds of play (which then ends the run).
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace app::window {

struct WindowSettings {
    int width = 1280;
    int height = 720;
    std::optional<double> screenshot_after;   // real seconds
    std::filesystem::path screenshot_file = "screenshot.png";

    static constexpr const char* after_variable = "TR_SCREENSHOT_AFTER";
    static constexpr const char* file_variable = "TR_SCREENSHOT_FILE";

    // Reads TR_SCREENSHOT_AFTER (seconds, 0 or more) and TR_SCREENSHOT_FILE (a PNG path) through
    // `lookup` (the environment); nullopt with `error` naming the variable when one is bad.
    static std::optional<WindowSettings> from_environment(const std::function<const char*(const char*)>& lookup,
                                                          std::string& error);
};

}  // namespace app::window
