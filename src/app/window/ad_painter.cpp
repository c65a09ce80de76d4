/*
 * Draws banner strips and then, when a panel is given, a full-window ad panel above them. Banner
 * rectangles arrive in layout units and go through the scale, while the panel is laid out directly
 * from the window's width and height. Later calls cover earlier ones in the draw list, so each
 * fill has to come before its text.
 */
#include "app/window/ad_painter.hpp"

#include "app/window/ui_painter.hpp"

namespace app::window {

namespace {
// The last number is the opacity out of 255, so the picture beneath shows through slightly.
const ImU32 banner_fill = IM_COL32(250, 220, 60, 235);
const ImU32 banner_text = IM_COL32(30, 30, 30, 255);
const ImU32 panel_fill = IM_COL32(20, 20, 28, 240);
const ImU32 panel_border = IM_COL32(250, 220, 60, 255);
const ImU32 panel_text = IM_COL32(255, 255, 255, 255);
}  // namespace

void paint_ads(ImDrawList& list, const UiFonts& fonts, const UiScale& scale, const std::vector<BannerStrip>& banners,
               const AdPanel* panel, int width, int height) {
    for (const BannerStrip& banner : banners) {
        eng::RectTransform::Rect r = scale.to_window(banner.rect);
        list.AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.x + r.width, r.y + r.height), banner_fill);
        float size = 20 * scale.text_scale();
        UiPainter::centred_text(list, fonts.for_size(size), size, r, banner_text, banner.caption);
    }
    if (!panel) return;
    float w = static_cast<float>(width), h = static_cast<float>(height);
    list.AddRectFilled(ImVec2(0, 0), ImVec2(w, h), panel_fill);
    // The stroke is centred on its rectangle: at scale 1 it covers roughly 4 to 12 pixels from the
    // edge.
    float border = 8 * scale.text_scale();
    list.AddRect(ImVec2(border, border), ImVec2(w - border, h - border), panel_border, 0, 0, border);
    float title_size = 64 * scale.text_scale();
    UiPainter::centred_text(list, fonts.for_size(title_size), title_size, {0, h * 0.3f, w, h * 0.2f}, panel_text,
                            panel->title);
    float detail_size = 24 * scale.text_scale();
    UiPainter::centred_text(list, fonts.for_size(detail_size), detail_size, {0, h * 0.52f, w, h * 0.08f}, panel_text,
                            panel->detail);
    UiPainter::centred_text(list, fonts.for_size(detail_size), detail_size, {0, h * 0.62f, w, h * 0.08f}, panel_text,
                            "click to close");
}

}  // namespace app::window
