#pragma once
#include <string>

#include "platform/ads.hpp"
#include "platform/behaviour.hpp"

// Adapter of the placement video network: initialises it in test mode and shows a named
// placement only when the network reports it ready.
class placementads : public eng::Behaviour {
public:
    placementads();

    std::string gameId;
    bool testMode = false;  // kept for the scene editor; initialisation always asks for test mode
    std::string video_ad = "video";
    std::string banner_ad = "Banner";
    std::string rewarded_video_ad = "rewardedVideo";

    void start() override;

    void Video_Ads();
    void Rewarded_Ads();
    void Banner_show();

private:
    eng::ads::PlacementAdNetwork* network();
    void show_content(eng::ads::PlacementAdNetwork& client, const std::string& placement);

    bool reported_missing_network_ = false;
};
