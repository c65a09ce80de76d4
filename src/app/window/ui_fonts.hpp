#pragma once
// The fonts of the window's text: a smooth sans face when the system has one, ImGui's own
// bitmap font otherwise. Two sizes are baked, so large captions stay sharp.
#include <imgui.h>

namespace app::window {

struct UiFonts {
    static constexpr float small_size = 18;
    static constexpr float large_size = 48;

    ImFont* small = nullptr;
    ImFont* large = nullptr;

    // Adds both to the current ImGui context's atlas; call before the renderer builds it.
    static UiFonts load();
    // The baked font that draws `pixel_size` best.
    ImFont* for_size(float pixel_size) const { return pixel_size > small_size * 1.25f ? large : small; }
};

}  // namespace app::window
