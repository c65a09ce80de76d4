#pragma once
#include <string>

#include "platform/behaviour.hpp"

// Holder of the third ad network's identifiers; nothing in the game uses that network.
class FacebookAds : public eng::Behaviour {
public:
    static eng::Ref<FacebookAds> instance;

    std::string InterstitialAd_Id;
    std::string Rewardedad_Id;

    void on_created() override;
};
