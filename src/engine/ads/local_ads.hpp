#pragma once
// Local stand-ins for the two ad networks that behave like their test modes: loads complete at
// once, readiness is set per placement in the ledger, and every call is recorded there. The
// system puts the ledger into the state dump under "ads".
#include <memory>

#include "ad_ledger.hpp"
#include "platform/ads.hpp"
#include "platform/world.hpp"

namespace eng::ads {

class LocalPrimaryNetwork : public PrimaryAdNetwork {
public:
    explicit LocalPrimaryNetwork(std::shared_ptr<AdLedger> ledger) : ledger_(std::move(ledger)) {}

    void initialize(std::string_view app_id) override;
    std::shared_ptr<BannerView> create_banner(std::string_view unit_id, BannerSize size,
                                              BannerPosition position) override;
    std::shared_ptr<InterstitialAd> create_interstitial(std::string_view unit_id) override;
    std::shared_ptr<RewardedVideoAd> rewarded_video() override;

private:
    std::shared_ptr<AdLedger> ledger_;
    std::shared_ptr<RewardedVideoAd> rewarded_;
};

class LocalPlacementNetwork : public PlacementAdNetwork {
public:
    explicit LocalPlacementNetwork(std::shared_ptr<AdLedger> ledger) : ledger_(std::move(ledger)) {}

    void initialize(std::string_view game_id, bool test_mode) override;
    bool is_ready(std::string_view placement) override;
    bool is_content_ready(std::string_view placement) override;
    std::shared_ptr<PlacementContent> placement_content(std::string_view placement) override;

private:
    bool answer_ready(std::string_view operation, std::string_view placement);
    std::shared_ptr<AdLedger> ledger_;
};

class LocalAdsSystem : public System {
public:
    explicit LocalAdsSystem(std::shared_ptr<AdLedger> ledger) : ledger_(std::move(ledger)) {}
    AdLedger& ledger() const { return *ledger_; }
    void dump(nlohmann::json& state) const override;

private:
    std::shared_ptr<AdLedger> ledger_;
};

// Installs both local networks as services of the world; the caller adds the returned system.
std::unique_ptr<LocalAdsSystem> make_local_ads(World& world);
// The same, with the system added to the world.
LocalAdsSystem& install_local_ads(World& world);

}  // namespace eng::ads
