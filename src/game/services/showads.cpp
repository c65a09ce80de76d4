/*
 * Passes the game's ad requests on to the two adapters, which it looks up once at start. Show_Ads
 * holds the rotation and the other working methods forward a single call. The adapter references
 * are used untested, so both adapters must exist before start runs and stay alive as long as this
 * object is used.
 */
#include "game/services/showads.hpp"

#include "game/services/ad_layer_start.hpp"
#include "game/services/admobads.hpp"
#include "game/services/placementads.hpp"
#include "platform/class_state.hpp"
#include "platform/registration.hpp"
#include "platform/world.hpp"

eng::Ref<showads> showads::inst;
int showads::counter = 0;
ENG_CLASS_STATE(showads, {
    showads::inst = {};
    showads::counter = 0;
});

ENG_TYPE(showads,
         t.start_order(ad_layer_start_order);
         t.state("ads", &showads::ads);
         t.state("showplacementads", &showads::showplacementads);
         t.op("Show_Ads", &showads::Show_Ads);
         t.op("Showads", &showads::Showads);
         t.op("admobrewarded", &showads::admobrewarded);
         t.op("placementvideo", &showads::placementvideo);
         t.op("placementrewarded", &showads::placementrewarded);
         t.op("showplacementbanner", &showads::showplacementbanner);
         t.op("ShowFacebookBanner", &showads::ShowFacebookBanner);
         t.op("facebook_rewarded", &showads::facebook_rewarded);
         t.op("ShowFacebookAd", &showads::ShowFacebookAd);)

void showads::start() {
    ads = world().find_object_of_type<admobads>();
    showplacementads = world().find_object_of_type<placementads>();
    inst = this;
}

void showads::Show_Ads() {
    ++counter;
    // Calls 1 and 2 show the interstitial, call 3 plays the placement video and resets the
    // counter, so call 4 behaves like call 1.
    if (counter == 1 || counter == 2) {
        Showads();
    } else if (counter == 3) {
        // The slot is spent even when the placement is not ready: no retry.
        showplacementads->Video_Ads();
        counter = 0;
    }
}

void showads::Showads() {
    // No readiness test: the network shows whatever interstitial was requested last.
    if (auto& current = ads->interstitial) current->show();
    // Comes after the show because it replaces ads->interstitial; requested first, the new one
    // would be shown before it had time to load.
    ads->requestintersitial();
}

void showads::admobrewarded() { ads->show_rewardedad(); }
void showads::placementvideo() { showplacementads->Video_Ads(); }
void showads::placementrewarded() { showplacementads->Rewarded_Ads(); }
void showads::showplacementbanner() { showplacementads->Banner_show(); }
void showads::ShowFacebookBanner() {}
void showads::facebook_rewarded() {}
void showads::ShowFacebookAd() {}
