/*
 * Loads a banner, an interstitial and a rewarded video at start and shows them on request. Client
 * access goes through network(), which yields null when no network is installed, so the requests
 * then leave their references empty and the show methods do nothing. The banner view is built once
 * and reused, while each interstitial request replaces the previous object. start() has to run
 * first, because it reads the test device id and the privacy flag that later calls rely on.
 * frame() then places the banner by scene name.
 */
#include "game/services/admobads.hpp"

#include <cctype>

#include "game/services/ad_layer_start.hpp"
#include "game/state/prefs_keys.hpp"
#include "platform/class_state.hpp"
#include "platform/log.hpp"
#include "platform/registration.hpp"
#include "platform/settings.hpp"
#include "platform/store.hpp"
#include "platform/world.hpp"

eng::Ref<admobads> admobads::instance;
ENG_CLASS_STATE(admobads, { admobads::instance = {}; });

ENG_TYPE(admobads,
         t.start_order(ad_layer_start_order);
         t.field("appid", &admobads::appid);
         t.field("bannerid", &admobads::bannerid);
         t.field("intersitialid", &admobads::intersitialid);
         t.field("admobrewardedvideoid", &admobads::admobrewardedvideoid);
         t.state("agefilter", &admobads::agefilter);
         t.state("m_scene", &admobads::m_scene);
         t.state("privacyvalue", &admobads::privacyvalue);
         t.op("requestbanner", &admobads::requestbanner);
         t.op("requestintersitial", &admobads::requestintersitial);
         t.op("show_rewardedad", &admobads::show_rewardedad);
         t.op("showBanner", &admobads::showBanner);
         t.op("HideBanner", &admobads::HideBanner);
         t.op("OnDestroybanner", &admobads::OnDestroybanner);
         t.op("showinterstialad", &admobads::showinterstialad);)

namespace {
constexpr std::string_view test_device_setting = "ads_test_device_id";

bool is_test_device_id(const std::string& id) {
    if (id.size() != 32) return false;
    for (unsigned char c : id)
        if (!std::isxdigit(c)) return false;
    return true;
}
}  // namespace

eng::ads::PrimaryAdNetwork* admobads::network() {
    auto* client = eng::ads::primary_ads(&world());
    // The flag keeps the log to one line per object, although start, requests and retries may ask
    // for the network many times.
    if (!client && !reported_missing_network_) {
        reported_missing_network_ = true;
        eng::Log::error("admobads on " + game_object().path() +
                        ": no primary ad network is installed; its ads do nothing");
    }
    return client;
}

eng::ads::AdRequest admobads::test_device_request() const {
    return eng::ads::AdRequest::Builder().add_test_device(test_device_id_).build();
}

void admobads::start() {
    const eng::Settings& settings = eng::settings();
    // Must come before requestbanner and requestintersitial below, as both put this id into their
    // requests.
    test_device_id_ = settings.get(test_device_setting);
    // A malformed id is only logged; start goes on and the requests still carry it.
    if (!test_device_id_.empty() && !is_test_device_id(test_device_id_))
        eng::Log::error(settings.origin() + ": key \"" + std::string(test_device_setting) +
                        "\": expected 32 hexadecimal digits, got \"" + test_device_id_ + "\"");

    instance = this;
    auto& store = world().store();
    agefilter = store.get_string(keys::agecheck);
    privacyvalue = store.get_int(keys::privacyvalue, 0);
    eng::Log::info("adscalled");
    if (auto* client = network()) client->initialize(appid);
    eng::Log::info("againrun");
    requestbanner();
    requestintersitial();
    // Has to be set before the next call, which returns at once without it.
    if (auto* client = network()) rewardbasedad = client->rewarded_video();
    requestrewardbasedvideo();
}

void admobads::frame() {
    m_scene = world().scene_index();
    const std::string& name = world().scene_name();
    // In a scene with neither name the banner keeps its position and stays shown or hidden as it
    // was.
    if (name == "ads") {
        if (bannerview) {
            bannerview->set_position(eng::ads::BannerPosition::bottom);
            showBanner();
        }
    } else if (name == "EndslessGame") {
        if (bannerview) {
            bannerview->set_position(eng::ads::BannerPosition::top_left);
            showBanner();
        }
    }
}

void admobads::requestbanner() {
    // An existing view is never rebuilt: a repeated request turns into a show, which the privacy
    // flag may still refuse.
    if (bannerview) {
        showBanner();
        return;
    }
    agefilter = world().store().get_string(keys::agecheck);
    auto* client = network();
    if (!client) return;
    bannerview = client->create_banner(bannerid, eng::ads::BannerSize::smart, eng::ads::BannerPosition::bottom);
    bannerrequest = test_device_request();
    bannerview->load_ad(*bannerrequest);
}

void admobads::requestintersitial() {
    agefilter = world().store().get_string(keys::agecheck);
    auto* client = network();
    if (!client) return;
    // Drops this object's hold on the earlier interstitial, so one that is loaded must be shown
    // before this is called, as showads does.
    interstitial = client->create_interstitial(intersitialid);
    interstialrequest = test_device_request();
    interstitial->load_ad(*interstialrequest);
}

void admobads::requestrewardbasedvideo() {
    if (!rewardbasedad) return;
    // This request names no test device, unlike those for the banner and the interstitial.
    rewardbasedad->load_ad(eng::ads::AdRequest::Builder().build(), admobrewardedvideoid);
}

void admobads::show_rewardedad() {
    if (!rewardbasedad) return;
    rewardbasedad->show();
    // Loads the next one at once; nothing waits for the video to end.
    requestrewardbasedvideo();
}

void admobads::showBanner() {
    // With the flag at 0 this neither shows a banner nor requests one.
    if (privacyvalue == 0) return;
    // The request is stored right after the view is created, so its presence means the view can be
    // used. The call below cannot loop: requestbanner comes back here only when a view exists, and
    // by then the request exists too.
    if (bannerrequest) {
        bannerview->show();
    } else {
        requestbanner();
    }
}

void admobads::HideBanner() {
    if (bannerrequest) bannerview->hide();
}

void admobads::OnDestroybanner() {
    // The references stay: later calls reach the destroyed banner.
    if (bannerrequest) bannerview->destroy();
}

void admobads::showinterstialad() {
    if (interstitial) interstitial->show();
}
