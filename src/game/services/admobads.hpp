#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/ads.hpp"
#include "platform/behaviour.hpp"

// Adapter of the primary ad network: banner, interstitial and the shared rewarded video, all
// requested at start. The banner follows the active scene and is gated by the stored privacy flag.
class admobads : public eng::Behaviour {
public:
    static eng::Ref<admobads> instance;

    std::string appid;
    std::string bannerid;
    std::string intersitialid;
    std::string admobrewardedvideoid;

    std::shared_ptr<eng::ads::RewardedVideoAd> rewardbasedad;
    std::shared_ptr<eng::ads::BannerView> bannerview;  // created once, never cleared
    std::shared_ptr<eng::ads::InterstitialAd> interstitial;
    // Present once the banner was requested; showBanner, HideBanner and OnDestroybanner test it.
    std::optional<eng::ads::AdRequest> bannerrequest;
    std::optional<eng::ads::AdRequest> interstialrequest;
    std::string agefilter;  // read and kept; no request carries it
    int m_scene = -1;       // build index of the scene active at the latest per-frame test
    int privacyvalue = 0;   // read once at start; 0 keeps showBanner from showing

    void start() override;
    void frame() override;

    void requestbanner();
    void requestintersitial();
    void show_rewardedad();
    void showBanner();
    void HideBanner();
    void OnDestroybanner();
    void showinterstialad();

private:
    void requestrewardbasedvideo();
    eng::ads::PrimaryAdNetwork* network();
    eng::ads::AdRequest test_device_request() const;

    std::string test_device_id_;
    bool reported_missing_network_ = false;
};
