#pragma once
// Paints the scene widgets (texts, images, buttons, toggles, sliders with a rect) into an ImGui
// draw list, in the same order the pointer sees them.
#include <imgui.h>

#include "app/window/ui_fonts.hpp"
#include "app/window/ui_scale.hpp"
#include "platform/world.hpp"

namespace app::window {

class UiPainter {
public:
    explicit UiPainter(const UiFonts& fonts) : fonts_(fonts) {}
    void paint(const eng::World& world, const UiScale& scale, ImDrawList& list) const;

    // Text centred in the rect, wrapped to its width when one line does not fit.
    static void centred_text(ImDrawList& list, ImFont* font, float size, const eng::RectTransform::Rect& rect,
                             ImU32 colour, std::string_view text);

private:
    const UiFonts& fonts_;
};

}  // namespace app::window
