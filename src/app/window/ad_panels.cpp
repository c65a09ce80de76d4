#include "app/window/ad_panels.hpp"

#include <fmt/format.h>


namespace app::window {

std::string AdPanels::title_of(std::string_view format) {
    return format == "interstitial" ? "INTERSTITIAL (test ad)" : "VIDEO (test ad)";
}

void AdPanels::update(const eng::ads::AdLedger& ledger, double now) {
    const auto& shown = ledger.shown();
    // The ledger keeps only its newest entries, so new ones show in its count; a cleared ledger
    // starts counting again from its first entry.
    if (seen_ > ledger.shown_count()) seen_ = 0;
    if (seen_ == ledger.shown_count() || shown.empty()) return;
    const eng::ads::ShownAd& latest = shown.back();
    panel_ = AdPanel{title_of(latest.format), fmt::format("{} network: {}", latest.network, latest.target), now};
    seen_ = ledger.shown_count();
}

const AdPanel* AdPanels::current(double now) const {
    if (!panel_ || now - panel_->shown_at >= panel_seconds) return nullptr;
    return &*panel_;
}

bool AdPanels::click(double now) {
    if (!current(now)) return false;
    panel_.reset();
    return true;
}

eng::RectTransform::Rect AdPanels::banner_rect(eng::ads::BannerPosition position, eng::vec2 layout_size) {
    const eng::RectTransform::Rect layout{0, 0, layout_size.x, layout_size.y};
    if (position == eng::ads::BannerPosition::bottom)
        // Stretched between the bottom corners, as a smart banner fills the width of the screen.
        return eng::RectTransform::place({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, banner_height}, layout);
    return eng::RectTransform::place({0, 0}, {-1, -1}, {0, 0}, {0, 0}, {corner_banner_width, banner_height}, layout);
}

std::vector<BannerStrip> AdPanels::banner_strips(const eng::ads::AdLedger& ledger, eng::vec2 layout_size) {
    std::vector<BannerStrip> strips;
    for (const auto& banner : ledger.banners()) {
        if (!banner->on_screen()) continue;
        BannerStrip strip;
        strip.rect = banner_rect(banner->position, layout_size);
        strip.caption = fmt::format("BANNER (test ad) {}", banner->unit);
        strips.push_back(std::move(strip));
    }
    return strips;
}

}  // namespace app::window
