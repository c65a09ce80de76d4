/*
 * Registers two identifier strings as fields of the type and points the class-wide reference at
 * whichever object was created last.
 */
#include "game/services/FacebookAds.hpp"

#include "platform/class_state.hpp"
#include "platform/registration.hpp"

eng::Ref<FacebookAds> FacebookAds::instance;
ENG_CLASS_STATE(FacebookAds, { FacebookAds::instance = {}; });

ENG_TYPE(FacebookAds,
         t.field("InterstitialAd_Id", &FacebookAds::InterstitialAd_Id);
         t.field("Rewardedad_Id", &FacebookAds::Rewardedad_Id);)

void FacebookAds::on_created() { instance = this; }
