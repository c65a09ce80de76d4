#pragma once
// What the local ad networks put on screen, as clearly marked test placeholders: a strip for
// each banner on show, and a full-screen panel for a second after an interstitial or a video
// is shown (or until the player clicks it).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ads/ad_ledger.hpp"
#include "platform/ui.hpp"

namespace app::window {

struct AdPanel {
    std::string title;   // "INTERSTITIAL (test ad)" or "VIDEO (test ad)"
    std::string detail;  // network and unit or placement
    double shown_at = 0;
};

struct BannerStrip {
    eng::RectTransform::Rect rect;  // in layout pixels, on a layout of the size it was placed on
    std::string caption;
};

class AdPanels {
public:
    static constexpr double panel_seconds = 1.0;
    static constexpr float banner_height = 50;
    static constexpr float corner_banner_width = 320;

    // Takes the ads shown since the last update; the latest one gets the panel. `now` is real
    // time in seconds, so a paused game still clears the panel.
    void update(const eng::ads::AdLedger& ledger, double now);
    const AdPanel* current(double now) const;
    // A click while a panel is up closes it and goes no further; true when it did.
    bool click(double now);

    static std::string title_of(std::string_view format);
    // One strip per banner on show, anchored to the layout as its position says: a bottom
    // banner spans the layout's bottom edge, a top-left one sits in that corner. `layout_size`
    // is UiScale::layout_size() of the window, so the strips stay on the window's edges
    // whatever its shape.
    static std::vector<BannerStrip> banner_strips(const eng::ads::AdLedger& ledger, eng::vec2 layout_size);
    static eng::RectTransform::Rect banner_rect(eng::ads::BannerPosition position, eng::vec2 layout_size);

private:
    std::size_t seen_ = 0;
    std::optional<AdPanel> panel_;
};

}  // namespace app::window
