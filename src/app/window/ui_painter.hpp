#pragma once
// Paints the scene widgets (texts, images, buttons, toggles, sliders with a rect) into an ImGui
// draw list, in the same order the pointer sees them.
#include <imgui.h>

#include <string_view>
#include <vector>

#include "app/window/ui_fonts.hpp"
#include "app/window/ui_scale.hpp"
#include "platform/world.hpp"

namespace app::window {

class UiPainter {
public:
    explicit UiPainter(const UiFonts& fonts) : fonts_(fonts) {}
    // Paints every widget into `list`, which holds nothing else before. Everything behind the
    // modal on top is dimmed: the widgets already painted have their colours darkened, and the
    // factor returned (1: nothing dimmed) is for the scene drawn under them, so no rect over the
    // whole screen has to be blended.
    float paint(const eng::World& world, const UiScale& scale, ImDrawList& list) const;
    // How much of its brightness what lies behind a modal keeps.
    static constexpr float behind_modal_brightness = 145.0f / 255.0f;
    // Darkens the colours of the vertices painted so far by `brightness`, alpha kept.
    static void darken(ImDrawList& list, float brightness);

    // The lines `text` is drawn in at `size` pixels in a rect `width` wide: greedy word wrap at
    // spaces and at each newline; a single word wider than the rect keeps a line of its own.
    static std::vector<std::string_view> wrapped_lines(ImFont* font, float size, float width, std::string_view text);
    static float line_height(float size) { return size * 1.1f; }

    // Text centred in the rect, wrapped to its width when one line does not fit.
    static void centred_text(ImDrawList& list, ImFont* font, float size, const eng::RectTransform::Rect& rect,
                             ImU32 colour, std::string_view text);

private:
    const UiFonts& fonts_;
};

}  // namespace app::window
