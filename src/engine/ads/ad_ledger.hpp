#pragma once
// The shared record of the local ad networks: every call they were asked (network, operation,
// unit or placement, request contents, outcome), every ad that reached the screen, the banners
// and the per-placement readiness that scenarios and tests set.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ads.hpp"

namespace eng::ads {

struct AdCall {
    std::string network;    // "primary" or "placement"
    std::string operation;  // "banner.load", "interstitial.show", "placement.is_ready", ...
    std::string target;     // unit id, placement name, app or game id
    std::optional<std::vector<std::string>> request_test_devices;  // set when a request went along
    std::string outcome;    // "ok", "shown", "not loaded", "not ready", ...
};

struct ShownAd {
    std::string network;
    std::string format;  // "interstitial", "rewarded_video", "placement"
    std::string target;  // unit id or placement name
};

struct BannerState {
    int id = 0;
    std::string unit;
    BannerSize size = BannerSize::smart;
    BannerPosition position = BannerPosition::bottom;
    bool loaded = false;
    bool visible = false;
    bool destroyed = false;
    // What the player would see: a loaded banner asked to show and not destroyed.
    bool on_screen() const { return loaded && visible && !destroyed; }
};

class AdLedger {
public:
    // The record keeps the newest calls and shown ads, this many of each, and counts the rest,
    // so a long run (a banner repositioned every frame, thousands of levels) does not grow.
    static constexpr std::size_t default_kept = 1000;
    void set_kept(std::size_t entries);  // at least 1; fewer than are kept now drops the oldest
    std::size_t kept() const { return kept_; }

    void record(AdCall call);
    void record_shown(ShownAd ad);

    const std::deque<AdCall>& calls() const { return calls_; }
    std::uint64_t call_count() const { return call_count_; }
    // The newest shown ads, oldest first; shown_count() counts every one since the start.
    const std::deque<ShownAd>& shown() const { return shown_; }
    std::uint64_t shown_count() const { return shown_count_; }
    // The calls of one operation, oldest first, among the kept ones.
    std::vector<AdCall> calls_of(std::string_view operation) const;

    // Readiness and fill of a placement: ready and showable unless set otherwise.
    void set_placement_ready(std::string placement, bool ready);
    void set_placement_showable(std::string placement, bool showable);
    bool placement_ready(std::string_view placement) const;
    bool placement_showable(std::string_view placement) const;

    std::optional<std::string> primary_app_id;
    std::optional<std::string> placement_game_id;
    bool placement_test_mode = false;

    std::shared_ptr<BannerState> add_banner(std::string unit, BannerSize size, BannerPosition position);
    const std::vector<std::shared_ptr<BannerState>>& banners() const { return banners_; }

    nlohmann::json to_json() const;
    void clear();

private:
    struct Placement {
        bool ready = true;
        bool showable = true;
    };
    void trim();

    std::size_t kept_ = default_kept;
    std::deque<AdCall> calls_;
    std::uint64_t call_count_ = 0;
    std::deque<ShownAd> shown_;
    std::uint64_t shown_count_ = 0;
    std::map<std::string, Placement, std::less<>> placements_;
    std::vector<std::shared_ptr<BannerState>> banners_;
};

}  // namespace eng::ads
