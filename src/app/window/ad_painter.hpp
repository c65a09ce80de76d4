#pragma once
// Paints the ad placeholders over everything else: banner strips and the full-screen panel.
#include <imgui.h>

#include "app/window/ad_panels.hpp"
#include "app/window/ui_fonts.hpp"
#include "app/window/ui_scale.hpp"

namespace app::window {

void paint_ads(ImDrawList& list, const UiFonts& fonts, const UiScale& scale, const std::vector<BannerStrip>& banners,
               const AdPanel* panel, int width, int height);

}  // namespace app::window
