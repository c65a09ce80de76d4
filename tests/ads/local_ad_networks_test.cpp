// The local ad networks: what their test modes answer, and what they record.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/ads/local_ads.hpp"
#include "platform/world.hpp"

using namespace eng::ads;

namespace {

// Members initialise in declaration order, and each one needs those above it: the system is
// installed into world, the ledger comes from the system, and the two networks are looked up in
// world and dereferenced at once. Moving primary or placement above system would dereference a
// lookup made before anything was installed. Each test gets its own fixture, so no ledger entries
// carry over between tests.
class LocalAdsTest : public ::testing::Test {
protected:
    eng::World world;
    LocalAdsSystem& system = install_local_ads(world);
    AdLedger& ledger = system.ledger();
    PrimaryAdNetwork& primary = *primary_ads(&world);
    PlacementAdNetwork& placement = *placement_ads(&world);

    AdRequest with_device(const char* id) { return AdRequest::Builder().add_test_device(id).build(); }
    // Reduces the recorded calls of one operation to their outcome strings, oldest first, so a
    // test can check a whole sequence of answers with one comparison.
    std::vector<std::string> outcomes(std::string_view op) const {
        std::vector<std::string> out;
        for (auto& c : ledger.calls_of(op)) out.push_back(c.outcome);
        return out;
    }
};

TEST_F(LocalAdsTest, ServicesAreReachedThroughTheirOwnWorld) {
    eng::World bare;  // made later, with nothing installed
    EXPECT_EQ(primary_ads(&world), &primary);
    EXPECT_EQ(placement_ads(&world), &placement);
    // A world without an install answers null even while another world has the networks, so the
    // lookup cannot be falling back on a process-wide instance.
    EXPECT_EQ(primary_ads(&bare), nullptr);
    EXPECT_EQ(placement_ads(&bare), nullptr);
    EXPECT_EQ(primary_ads(nullptr), nullptr);
}

TEST_F(LocalAdsTest, LoadsBeforeInitialisationFailAndLoadsAfterCompleteAtOnce) {
    auto early = primary.create_interstitial("inter-1");
    // A load that comes too early is refused but still written to the ledger, which is why two
    // loads are expected below.
    early->load_ad(with_device("DEV"));
    EXPECT_FALSE(early->is_loaded());

    primary.initialize("app-7");
    auto late = primary.create_interstitial("inter-1");
    late->load_ad(with_device("DEV"));
    // No frame is stepped between load_ad and this check, so the local network has to finish the
    // load inside the call itself.
    EXPECT_TRUE(late->is_loaded());
    // Both ads use the unit "inter-1", and calls are gathered by operation, so the early refusal
    // and the later success appear in one list.
    EXPECT_EQ(outcomes("interstitial.load"), (std::vector<std::string>{"not initialized", "ok"}));
    EXPECT_EQ(ledger.primary_app_id, "app-7");
}

TEST_F(LocalAdsTest, RequestContentsAreRecordedWithEachLoad) {
    primary.initialize("app");
    auto banner = primary.create_banner("banner-u", BannerSize::smart, BannerPosition::bottom);
    banner->load_ad(with_device("ABC"));
    // The rewarded video gets its unit id with each load, whereas a banner is given its own when
    // it is created.
    primary.rewarded_video()->load_ad(AdRequest::Builder().build(), "reward-u");

    auto banner_loads = ledger.calls_of("banner.load");
    ASSERT_EQ(banner_loads.size(), 1u);
    EXPECT_EQ(banner_loads[0].target, "banner-u");
    EXPECT_EQ(banner_loads[0].request_test_devices, (std::vector<std::string>{"ABC"}));
    auto reward_loads = ledger.calls_of("rewarded.load");
    ASSERT_EQ(reward_loads.size(), 1u);
    EXPECT_EQ(reward_loads[0].target, "reward-u");
    // An empty list and an absent one mean different things: a request that names no test device
    // records an empty list, while a call that takes no request leaves the optional unset.
    EXPECT_EQ(reward_loads[0].request_test_devices, std::vector<std::string>{});
    // Calls without a request carry none.
    EXPECT_FALSE(ledger.calls_of("initialize")[0].request_test_devices.has_value());
}

TEST_F(LocalAdsTest, AFullScreenAdShowsOncePerLoad) {
    primary.initialize("app");
    auto inter = primary.create_interstitial("inter");
    // A successful show uses up the load. The three shows here answer "not loaded", "shown" and
    // "not loaded", because only one load happens, between the first and the second.
    inter->show();
    inter->load_ad(with_device("D"));
    inter->show();
    inter->show();
    EXPECT_EQ(outcomes("interstitial.show"), (std::vector<std::string>{"not loaded", "shown", "not loaded"}));

    auto rewarded = primary.rewarded_video();
    EXPECT_EQ(rewarded, primary.rewarded_video()) << "the rewarded video is one shared object";
    rewarded->load_ad(AdRequest::Builder().build(), "reward");
    rewarded->show();
    rewarded->show();
    EXPECT_EQ(outcomes("rewarded.show"), (std::vector<std::string>{"shown", "not loaded"}));

    // Five show calls were made, three on the interstitial and two on the rewarded video, but
    // shown() lists only the two that put an ad up, in the order they appeared.
    ASSERT_EQ(ledger.shown().size(), 2u);
    EXPECT_EQ(ledger.shown()[0].format, "interstitial");
    EXPECT_EQ(ledger.shown()[1].format, "rewarded_video");
    EXPECT_EQ(ledger.shown()[1].target, "reward");
}

TEST_F(LocalAdsTest, BannerKeepsItsStateAndADestroyedBannerAnswersNothing) {
    primary.initialize("app");
    auto banner = primary.create_banner("b", BannerSize::smart, BannerPosition::bottom);
    // This reference is read again after destroy(), so the ledger has to keep a banner's state
    // alive beyond the banner's own end.
    const BannerState& state = *ledger.banners().at(0);

    // Showing an unloaded banner is remembered, not lost: visible turns true at once, and the
    // later load brings the banner on screen without a second show().
    banner->show();
    EXPECT_TRUE(state.visible);
    EXPECT_FALSE(state.on_screen()) << "not loaded yet";
    banner->load_ad(with_device("D"));
    EXPECT_TRUE(state.on_screen());
    banner->set_position(BannerPosition::top_left);
    banner->hide();
    EXPECT_FALSE(state.on_screen());
    EXPECT_EQ(state.position, BannerPosition::top_left);

    banner->destroy();
    // Calls on a destroyed banner are recorded with the outcome "destroyed" but change nothing.
    // The hide() above left visible false and the position at top_left, so either call taking
    // effect would show in the checks below.
    banner->show();
    banner->set_position(BannerPosition::bottom);
    EXPECT_TRUE(state.destroyed);
    EXPECT_FALSE(state.visible);
    EXPECT_EQ(state.position, BannerPosition::top_left);
    EXPECT_EQ(outcomes("banner.show"), (std::vector<std::string>{"not loaded yet", "destroyed"}));
    EXPECT_EQ(outcomes("banner.set_position"), (std::vector<std::string>{"top_left", "destroyed"}));
}

TEST_F(LocalAdsTest, PlacementReadinessIsSetPerPlacementAndNeedsInitialisation) {
    EXPECT_FALSE(placement.is_content_ready("video")) << "before initialisation";
    EXPECT_EQ(placement.placement_content("video"), nullptr);

    placement.initialize("1234567", true);
    // Only "video" is given a readiness here. The other two names are never set, and the cases
    // below expect them to be ready by default once the network is initialised.
    ledger.set_placement_ready("video", false);
    struct Case {
        const char* placement;
        bool ready;
    };
    for (Case c : {Case{"video", false}, Case{"rewardedVideo", true}, Case{"Banner", true}}) {
        SCOPED_TRACE(c.placement);
        EXPECT_EQ(placement.is_content_ready(c.placement), c.ready);
        EXPECT_EQ(placement.is_ready(c.placement), c.ready);
        // Content is handed out only for a ready placement, so a caller has to expect null
        // whenever is_content_ready is false.
        EXPECT_EQ(placement.placement_content(c.placement) != nullptr, c.ready);
    }
    // A changed readiness counts from the next query, with no new initialize() needed.
    ledger.set_placement_ready("video", true);
    EXPECT_TRUE(placement.is_content_ready("video"));
    // One query before initialisation, three from the loop and one after the change make five. The
    // loop's is_ready calls do not appear under this operation.
    EXPECT_EQ(outcomes("placement.is_content_ready"),
              (std::vector<std::string>{"not initialized", "not ready", "ready", "ready", "ready"}));
}

TEST_F(LocalAdsTest, PlacementContentIsShowableUnlessFilledWithSomethingElse) {
    placement.initialize("g", true);
    // Ready and showable are separate settings: this placement still returns content, but its
    // showable() is null. Callers therefore have two null checks to make before they show
    // anything.
    ledger.set_placement_showable("video", false);
    auto other = placement.placement_content("video");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->showable(), nullptr);

    auto ad = placement.placement_content("rewardedVideo");
    ASSERT_NE(ad, nullptr);
    ASSERT_NE(ad->showable(), nullptr);
    ad->showable()->show();
    ASSERT_EQ(ledger.shown().size(), 1u);
    EXPECT_EQ(ledger.shown()[0].network, "placement");
    EXPECT_EQ(ledger.shown()[0].target, "rewardedVideo");
}

TEST_F(LocalAdsTest, StateDumpCarriesTheLedgerUnderAds) {
    primary.initialize("app-1");
    placement.initialize("game-2", true);
    auto inter = primary.create_interstitial("inter");
    inter->load_ad(with_device("0123"));
    inter->show();
    // The chain has no null checks because an initialised placement is ready and showable unless
    // the ledger is told otherwise.
    placement.placement_content("video")->showable()->show();
    ledger.set_placement_ready("Banner", false);

    nlohmann::json state;
    system.dump(state);
    const auto& ads = state.at("ads");
    EXPECT_EQ(ads.at("primary").at("app_id"), "app-1");
    EXPECT_EQ(ads.at("placement").at("game_id"), "game-2");
    EXPECT_EQ(ads.at("placement").at("test_mode"), true);
    EXPECT_EQ(ads.at("placement").at("placements").at("Banner").at("ready"), false);
    ASSERT_EQ(ads.at("shown").size(), 2u);
    EXPECT_EQ(ads.at("shown")[0].at("format"), "interstitial");
    EXPECT_EQ(ads.at("shown")[1].at("target"), "video");
    // Without this flag the loop would pass on a dump that holds no interstitial load at all.
    bool found_load = false;
    for (auto& call : ads.at("calls"))
        if (call.at("op") == "interstitial.load") {
            found_load = true;
            EXPECT_EQ(call.at("request").at("test_devices"), nlohmann::json::array({"0123"}));
        }
    EXPECT_TRUE(found_load);
    EXPECT_EQ(ads.at("call_count"), ledger.call_count());
}

TEST_F(LocalAdsTest, TheCallRecordKeepsTheNewestCallsAndCountsAll) {
    primary.initialize("app");
    auto banner = primary.create_banner("b", BannerSize::smart, BannerPosition::bottom);
    const std::size_t extra = 10;
    // Makes ten calls more than the ledger keeps, so the oldest records have to be dropped.
    for (std::size_t i = 0; i < ledger.kept() + extra; ++i) banner->set_position(BannerPosition::bottom);
    banner->hide();
    EXPECT_EQ(ledger.calls().size(), ledger.kept());
    // The 3 are initialize, create_banner and hide. If kept() were 100, there would be 110
    // position calls and a count of 113, with 100 records left.
    EXPECT_EQ(ledger.call_count(), ledger.kept() + extra + 3);
    EXPECT_EQ(ledger.calls().back().operation, "banner.hide");
}

}  // namespace
