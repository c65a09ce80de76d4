/*
 * Lays a warning strip over the top of the window while the world's store gives a reason that it
 * cannot save. The reason is wrapped and measured first, because the strip's height follows from
 * the text and the strip must be filled before the text goes on top of it.
 */
#include "app/window/store_warning_painter.hpp"

#include <cfloat>
#include <string>

#include "app/window/ui_painter.hpp"
#include "platform/store.hpp"

namespace app::window {

namespace {
const ImU32 strip_fill = IM_COL32(150, 20, 20, 235);
const ImU32 strip_text = IM_COL32(255, 255, 255, 255);
// In reference pixels: thin enough to leave the screen's own top line readable.
constexpr float text_size = 18;
constexpr float padding = 7;
constexpr float side_margin = 24;
}  // namespace

void paint_store_warning(ImDrawList& list, const UiFonts& fonts, const UiScale& scale, const eng::World& world) {
    const std::string reason = world.store().unsaved_reason();
    if (reason.empty()) return;
    const float size = text_size * scale.text_scale();
    ImFont* font = fonts.for_size(size);
    eng::RectTransform::Rect text =
        scale.to_window({side_margin, 0, UiScale::reference_width - 2 * side_margin, UiScale::reference_height});
    // A long folder name wraps; the strip grows with it.
    const float text_height = font->CalcTextSizeA(size, FLT_MAX, text.width, reason.c_str()).y;
    // Scaled like the text, so the proportions hold: at a text scale of 1, one 18-pixel line gives
    // a strip of 18 + 2 * 7 = 32 pixels.
    const float pad = padding * scale.text_scale();
    text.y = pad;
    text.height = text_height;
    list.AddRectFilled(ImVec2(0, 0), ImVec2(scale.to_window({0, 0, UiScale::reference_width, 0}).width,
                                          text_height + 2 * pad),
                       strip_fill);
    UiPainter::centred_text(list, font, size, text, strip_text, reason);
}

}  // namespace app::window
