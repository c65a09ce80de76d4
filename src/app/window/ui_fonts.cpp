/*
 * Loads the sans face at both sizes or, if either is unavailable, uses ImGui's default font for
 * both, so `for_size` works the same either way.
 */
#include "app/window/ui_fonts.hpp"

#include <filesystem>

namespace app::window {

namespace {
// Where Debian's fonts-dejavu-core puts its sans face.
constexpr const char* sans_font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

UiFonts UiFonts::load() {
    ImGuiIO& io = ImGui::GetIO();
    UiFonts fonts;
    // With an error code, a failed file check selects the fallback instead of throwing.
    std::error_code ec;
    if (std::filesystem::is_regular_file(sans_font, ec)) {
        fonts.small = io.Fonts->AddFontFromFileTTF(sans_font, small_size);
        fonts.large = io.Fonts->AddFontFromFileTTF(sans_font, large_size);
    }
    if (!fonts.small || !fonts.large) {
        ImFontConfig config;
        config.SizePixels = small_size;
        fonts.small = io.Fonts->AddFontDefault(&config);
        fonts.large = fonts.small;
    }
    io.FontDefault = fonts.small;
    return fonts;
}

}  // namespace app::window
