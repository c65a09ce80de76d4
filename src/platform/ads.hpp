#pragma once
// Clients of the two ad networks. The primary network serves banners, interstitials and one
// shared rewarded video; the placement network serves named placements once it reports them
// ready. The game reaches the clients installed in its own world through primary_ads(&world())
// and placement_ads(&world()); a world without a backend answers null there.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/world.hpp"

namespace eng::ads {

enum class BannerSize { smart };
enum class BannerPosition { bottom, top_left };

inline std::string_view to_string(BannerSize) { return "smart"; }
inline std::string_view to_string(BannerPosition position) {
    return position == BannerPosition::bottom ? "bottom" : "top_left";
}

// What an ad load asks for. Built only through AdRequest::Builder.
class AdRequest {
public:
    class Builder {
    public:
        Builder& add_test_device(std::string device_id) {
            test_devices_.push_back(std::move(device_id));
            return *this;
        }
        AdRequest build() const { return AdRequest(test_devices_); }

    private:
        std::vector<std::string> test_devices_;
    };

    AdRequest() = default;
    const std::vector<std::string>& test_devices() const { return test_devices_; }

private:
    explicit AdRequest(std::vector<std::string> devices) : test_devices_(std::move(devices)) {}
    std::vector<std::string> test_devices_;
};

class BannerView {
public:
    virtual ~BannerView() = default;
    virtual void load_ad(const AdRequest& request) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void destroy() = 0;
    virtual void set_position(BannerPosition position) = 0;
};

class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    virtual void load_ad(const AdRequest& request) = 0;
    virtual bool is_loaded() const = 0;
    virtual void show() = 0;
};

// The network keeps one rewarded-video object for the whole app; load names the unit.
class RewardedVideoAd {
public:
    virtual ~RewardedVideoAd() = default;
    virtual void load_ad(const AdRequest& request, std::string_view unit_id) = 0;
    virtual bool is_loaded() const = 0;
    virtual void show() = 0;
};

class PrimaryAdNetwork {
public:
    virtual ~PrimaryAdNetwork() = default;
    virtual void initialize(std::string_view app_id) = 0;
    virtual std::shared_ptr<BannerView> create_banner(std::string_view unit_id, BannerSize size,
                                                      BannerPosition position) = 0;
    virtual std::shared_ptr<InterstitialAd> create_interstitial(std::string_view unit_id) = 0;
    virtual std::shared_ptr<RewardedVideoAd> rewarded_video() = 0;
};

class ShowableContent;

// What a placement holds: an ad that can be shown, or some other kind of content.
class PlacementContent {
public:
    virtual ~PlacementContent() = default;
    virtual std::string_view kind() const = 0;
    // Null for content that is not an ad to show.
    virtual ShowableContent* showable() { return nullptr; }
};

class ShowableContent : public PlacementContent {
public:
    ShowableContent* showable() override { return this; }
    // Shows with no options and no result handler.
    virtual void show() = 0;
};

class PlacementAdNetwork {
public:
    virtual ~PlacementAdNetwork() = default;
    virtual void initialize(std::string_view game_id, bool test_mode) = 0;
    // The general readiness query, for any ad of the placement.
    virtual bool is_ready(std::string_view placement) = 0;
    // The readiness query of the placement's content.
    virtual bool is_content_ready(std::string_view placement) = 0;
    // Null when the placement holds nothing.
    virtual std::shared_ptr<PlacementContent> placement_content(std::string_view placement) = 0;
};

// The clients installed as services of the caller's own world; null when that world has no
// ad backend (or no world is given).
inline PrimaryAdNetwork* primary_ads(const World* world) {
    return world ? world->service<PrimaryAdNetwork>() : nullptr;
}
inline PlacementAdNetwork* placement_ads(const World* world) {
    return world ? world->service<PlacementAdNetwork>() : nullptr;
}

}  // namespace eng::ads
