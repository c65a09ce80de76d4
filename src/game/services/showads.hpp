#pragma once
#include "platform/behaviour.hpp"

class admobads;
class placementads;

// The one object the game flow asks for an ad at a break in play: it rotates between the
// primary network's interstitial and the placement network's video.
class showads : public eng::Behaviour {
public:
    eng::Ref<admobads> ads;
    eng::Ref<placementads> showplacementads;

    static eng::Ref<showads> inst;
    // Show_Ads calls since the last placement video; lives for the process, never saved.
    static int counter;

    void start() override;

    void Show_Ads();
    void Showads();
    void admobrewarded();
    void placementvideo();
    void placementrewarded();
    void showplacementbanner();
    // The third network is never used; these stay bindable so scene data can name them.
    void ShowFacebookBanner();
    void facebook_rewarded();
    void ShowFacebookAd();
};
