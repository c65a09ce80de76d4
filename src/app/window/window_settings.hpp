#pragma once
// How the windowed run is set up from outside: the window's first size and, for tooling, a
// screenshot taken after some seconds of play (which then ends the run).
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/window/gl_profile.hpp"

namespace app::window {

struct WindowSettings {
    int width = 1280;
    int height = 720;
    std::optional<double> screenshot_after;   // real seconds
    std::filesystem::path screenshot_file = "screenshot.png";
    // A scenario script played through the window's frames before the screenshot countdown
    // starts, so a shot can show any screen the script reaches.
    std::optional<std::filesystem::path> setup_script;
    bool frame_stats = false;  // the frame-time overlay on from the start
    // How the overlay times its passes: "queries" (the GPU's timer queries), "finish" (the
    // processor time of the process round each pass, drained by glFinish) or empty: queries,
    // except on a software rasteriser, whose queries tell its threads' wall clock.
    std::string pass_timing;
    GlProfile profile = GlProfile::desktop;

    static constexpr const char* after_variable = "TR_SCREENSHOT_AFTER";
    static constexpr const char* file_variable = "TR_SCREENSHOT_FILE";
    static constexpr const char* script_variable = "TR_SETUP_SCRIPT";
    static constexpr const char* stats_variable = "TR_FRAME_STATS";
    static constexpr const char* size_variable = "TR_WINDOW_SIZE";
    static constexpr const char* pass_timing_variable = "TR_PASS_TIMING";
    // The sizes a window may ask for: from a small phone upright to a large desktop.
    static constexpr int smallest_side = 120;
    static constexpr int largest_side = 8192;

    // Reads TR_SCREENSHOT_AFTER (seconds, 0 or more), TR_SCREENSHOT_FILE (a PNG path),
    // TR_SETUP_SCRIPT (a scenario file), TR_FRAME_STATS ("1" or "0"), TR_WINDOW_SIZE (the
    // first size, "2340x1080") and TR_PASS_TIMING ("queries" or "finish") through `lookup` (the
    // environment); nullopt with `error` naming the variable when one is bad.
    static std::optional<WindowSettings> from_environment(const std::function<const char*(const char*)>& lookup,
                                                          std::string& error);
};

}  // namespace app::window
