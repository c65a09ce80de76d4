// The ad layer: the facade's rotation, the primary adapter's banner and requests, the placement
// adapter, and the layer without a backend.
#include <gtest/gtest.h>

#include "game/services_fixture.hpp"
#include "game/state/prefs_keys.hpp"
#include "platform/log.hpp"
#include "platform/store.hpp"

using namespace services_test;
using Strings = std::vector<std::string>;

namespace {

// Installs the recording ad networks before a scene opens, so the adapters find them when they
// start. A test that calls fresh_world has to call install_ads again, because the constructor's
// call served the earlier world.
class AdLayerTest : public ServicesWorld {
protected:
    AdLayerTest() { install_ads(); }

    // A scene with the ad layer in it, started by one frame.
    AdLayer start_layer(int privacy = 0, std::string_view scene = "Level") {
        world->store().set_int(keys::privacyvalue, privacy);
        AdLayer layer;
        scenes->scenes[std::string(scene)] = [&layer](eng::World& w) { layer = add_ad_layer(w); };
        open({std::string(scene)});
        return layer;
    }
};

TEST_F(AdLayerTest, StartRequestsEverythingInOrderWithTheTestDeviceOnBannerAndInterstitial) {
    // Must be stored before the layer starts, since the adapter copies it into agefilter then, as
    // checked at the end of the test.
    world->store().set_string(keys::agecheck, "under-13");
    eng::LogCapture log;
    AdLayer layer = start_layer();

    struct Expected {
        const char* op;
        const char* target;
        std::optional<Strings> devices;
    };
    // The device column separates two cases: nullopt means the call carries no ad request at all,
    // while an empty list means a request was sent without test devices, as for the rewarded
    // video.
    const std::vector<Expected> expected = {
        {"initialize", "app-id", std::nullopt},
        {"banner.create", "banner-unit", std::nullopt},
        {"banner.load", "banner-unit", Strings{test_device}},
        {"interstitial.create", "interstitial-unit", std::nullopt},
        {"interstitial.load", "interstitial-unit", Strings{test_device}},
        {"rewarded.load", "rewarded-unit", Strings{}},
    };
    std::vector<eng::ads::AdCall> primary_calls;
    // The ledger records both networks in one sequence, so the placement calls are filtered out
    // before the order is compared.
    for (auto& c : ledger().calls())
        if (c.network == "primary") primary_calls.push_back(c);
    ASSERT_EQ(primary_calls.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].op);
        EXPECT_EQ(primary_calls[i].operation, expected[i].op);
        EXPECT_EQ(primary_calls[i].target, expected[i].target);
        EXPECT_EQ(primary_calls[i].request_test_devices, expected[i].devices);
        if (std::string_view(expected[i].op) == "banner.create") {
            EXPECT_EQ(primary_calls[i].outcome, "smart bottom");
        }
    }
    // Compares the whole log, so one extra warning during start fails the test as surely as a
    // missing line.
    EXPECT_EQ(log.texts(), (Strings{"adscalled", "againrun"}));

    EXPECT_EQ(admobads::instance.get(), layer.primary);
    EXPECT_EQ(showads::inst.get(), layer.facade);
    EXPECT_EQ(FacebookAds::instance.get(), layer.third);
    EXPECT_EQ(layer.facade->ads.get(), layer.primary);
    EXPECT_EQ(layer.facade->showplacementads.get(), layer.placement);
    EXPECT_EQ(layer.primary->agefilter, "under-13");
    EXPECT_TRUE(layer.primary->bannerrequest.has_value());
}

TEST_F(AdLayerTest, PlacementNetworkStartsInTestModeWithTheConfiguredGameId) {
    struct Case {
        const char* what;
        std::optional<std::string> scene_game_id;
        const char* expected_game_id;
    };
    // Without an id in the scene, the one from the settings is used; an id set in the scene takes
    // precedence over it.
    for (const Case& c : {Case{"from the settings file", std::nullopt, settings_game_id},
                          Case{"from the scene", std::string("1111111"), "1111111"}}) {
        SCOPED_TRACE(c.what);
        fresh_world();
        install_ads();
        AdLayer layer;
        scenes->scenes["Level"] = [&](eng::World& w) {
            layer = add_ad_layer(w);
            // The fields are changed while the scene is being built, before the adapter's start
            // reads them. Setting testMode to false is what gives the later check its meaning: the
            // network must still start in test mode.
            layer.placement->testMode = false;
            if (c.scene_game_id) layer.placement->gameId = *c.scene_game_id;
        };
        world->set_build_list({"Level"});
        load("Level");
        EXPECT_EQ(ledger().placement_game_id, c.expected_game_id);
        EXPECT_TRUE(ledger().placement_test_mode) << "test mode whatever testMode holds";
    }
}

TEST_F(AdLayerTest, ShowAdsRotatesInterstitialInterstitialPlacementVideo) {
    AdLayer layer = start_layer();
    const Strings expected = {"interstitial", "interstitial", "placement:video",
                              "interstitial", "interstitial", "placement:video", "interstitial"};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        showads::inst->Show_Ads();
        // Compares the full record after every call, so a wrong slot is reported at the call that
        // caused it and not just at the end.
        EXPECT_EQ(shown(), Strings(expected.begin(), expected.begin() + static_cast<long>(i) + 1)) << "call " << i + 1;
    }
    // Each interstitial shown is followed by a fresh one: one at start, one per Showads.
    EXPECT_EQ(count("interstitial.create"), 1u + 5u);
    // Seven calls in a cycle of three leave 7 mod 3 = 1, so the next call would be the second
    // interstitial of a cycle.
    EXPECT_EQ(showads::counter, 1);
    (void)layer;
}

TEST_F(AdLayerTest, AnUnreadyPlacementCostsItsSlotWithoutRetry) {
    start_layer();
    ledger().set_placement_ready("video", false);
    // The third call lands on the placement slot. Nothing is shown, yet the counter still wraps
    // from 2 to 0, so the slot is used up.
    for (int i = 0; i < 3; ++i) showads::inst->Show_Ads();
    EXPECT_EQ(shown(), (Strings{"interstitial", "interstitial"}));
    EXPECT_EQ(showads::counter, 0);
    EXPECT_EQ(count("placement.content"), 0u) << "no content is fetched for an unready placement";

    ledger().set_placement_ready("video", true);
    showads::inst->Show_Ads();
    EXPECT_EQ(shown().back(), "interstitial") << "the next call starts a new cycle";
}

TEST_F(AdLayerTest, TheRotationCarriesAcrossSceneLoads) {
    // Fail a level, restart it, fail again: the counter is class-wide, whether the layer survives
    // the loads or every scene brings its own.
    for (bool keep_alive : {true, false}) {
        SCOPED_TRACE(keep_alive ? "kept alive" : "one per scene");
        fresh_world();
        install_ads();
        // Boot adds a layer in both modes. When it is not kept alive it goes away with Boot, and
        // each load of Level then builds a new one.
        scenes->scenes["Boot"] = [keep_alive](eng::World& w) { add_ad_layer(w, keep_alive); };
        scenes->scenes["Level"] = [keep_alive](eng::World& w) {
            if (!keep_alive) add_ad_layer(w);
        };
        world->set_build_list({"Boot", "Level"});
        load("Boot");
        load("Level");
        ASSERT_TRUE(showads::inst) << "the facade must be reachable in the level";

        showads::inst->Show_Ads();  // level failed
        // The load is only requested here and takes effect in frames() below, so the next Show_Ads
        // still runs on the old scene's facade. The third call may reach a different facade
        // object, yet it must continue the count at the placement slot.
        world->load_scene("Level");  // restart
        showads::inst->Show_Ads();  // the restart asks for an ad before the load takes effect
        frames();
        showads::inst->Show_Ads();  // failed again
        EXPECT_EQ(shown(), (Strings{"interstitial", "interstitial", "placement:video"}));
    }
}

TEST_F(AdLayerTest, ShowBannerIsGatedByThePrivacyValueReadAtStart) {
    struct Case {
        int stored_at_start;
        int stored_later;
        bool shows;
    };
    // The middle pairs carry the test: 0 then 1 stays hidden and 2 then 0 still shows, so the
    // later write is ignored. The value 2 also shows that the gate opens for more than just 1.
    for (const Case& c : {Case{0, 0, false}, Case{0, 1, false}, Case{1, 1, true}, Case{2, 0, true}}) {
        SCOPED_TRACE(testing::Message() << "privacy " << c.stored_at_start << " then " << c.stored_later);
        fresh_world();
        install_ads();
        start_layer(c.stored_at_start);
        world->store().set_int(keys::privacyvalue, c.stored_later);
        EXPECT_EQ(count("banner.load"), 1u) << "the banner is loaded at start whatever the privacy value";
        admobads::instance->showBanner();
        EXPECT_EQ(count("banner.show"), c.shows ? 1u : 0u);
        EXPECT_EQ(ledger().banners().at(0)->on_screen(), c.shows);
    }
}

TEST_F(AdLayerTest, OneBannerEverPerAdapter) {
    // Privacy 1 opens the gate, so the show calls counted below are not held back by it.
    AdLayer layer = start_layer(1);
    auto first = layer.primary->bannerview;
    for (int i = 0; i < 3; ++i) layer.primary->requestbanner();
    EXPECT_EQ(ledger().banners().size(), 1u);
    EXPECT_EQ(layer.primary->bannerview, first);
    EXPECT_EQ(count("banner.create"), 1u);
    // The count is exactly the three explicit requests, which also shows that the request made at
    // start created and loaded the banner without showing it.
    EXPECT_EQ(count("banner.show"), 3u) << "a later request only shows the banner";
}

TEST_F(AdLayerTest, BannerPlacementFollowsTheSceneNameEveryFrame) {
    struct Case {
        const char* scene;
        std::optional<eng::ads::BannerPosition> position;  // none: the per-frame test does nothing
    };
    // "ads" and "Ads" differ only in case and expect different results, so the scene name
    // comparison must stay case-sensitive.
    for (const Case& c : {Case{"ads", eng::ads::BannerPosition::bottom},
                          Case{"EndslessGame", eng::ads::BannerPosition::top_left}, Case{"Level", std::nullopt},
                          Case{"Ads", std::nullopt}}) {
        SCOPED_TRACE(c.scene);
        fresh_world();
        install_ads();
        AdLayer layer = start_layer(1, c.scene);
        const auto& banner = *ledger().banners().at(0);
        // Opening the scene has already run one frame, which may have moved and shown the banner.
        // Taking the counts here leaves exactly the five frames below in the differences.
        const std::size_t moves_before = count("banner.set_position");
        const std::size_t shows_before = count("banner.show");
        frames(5);
        EXPECT_EQ(layer.primary->m_scene, world->scene_index());
        if (c.position) {
            EXPECT_EQ(count("banner.set_position") - moves_before, 5u);
            EXPECT_EQ(count("banner.show") - shows_before, 5u);
            EXPECT_EQ(banner.position, *c.position);
        } else {
            EXPECT_EQ(count("banner.set_position"), moves_before);
            EXPECT_EQ(count("banner.show"), shows_before);
        }

        // The level controller hides the banner when a level starts.
        admobads::instance->HideBanner();
        // Checked before the next frame, because in the two named scenes that frame shows the
        // banner again.
        EXPECT_FALSE(banner.on_screen());
        frames();
        EXPECT_EQ(banner.on_screen(), c.position.has_value()) << "undone on the next frame only in the two scenes";
    }
}

TEST_F(AdLayerTest, PerFramePlacementShowsNothingWhilePrivacyIsZero) {
    AdLayer layer = start_layer(0, "ads");
    frames(3);
    // Positioning is not subject to the privacy gate: three frames plus the one that opened the
    // scene give four moves, while showing stays blocked.
    EXPECT_EQ(count("banner.set_position"), 3u + 1u) << "the first frame of the scene counts too";
    EXPECT_EQ(count("banner.show"), 0u);
    EXPECT_FALSE(ledger().banners().at(0)->on_screen());
    (void)layer;
}

TEST_F(AdLayerTest, BannerOperationsBeforeAnyRequestDoNothing) {
    world->set_build_list({"Level"});
    scenes->scenes["Level"] = [](eng::World&) {};
    load("Level");
    // The layer is added after the load and no frame follows, so its start has not run and no
    // banner or interstitial exists yet. The empty ledger proves that even the network
    // initialization has not happened.
    AdLayer layer = add_ad_layer(*world);  // created, not yet started
    layer.primary->HideBanner();
    layer.primary->OnDestroybanner();
    layer.primary->showinterstialad();
    EXPECT_TRUE(ledger().calls().empty());
}

TEST_F(AdLayerTest, DestroyingTheBannerKeepsTheReferences) {
    AdLayer layer = start_layer(1);
    // The banner is destroyed but bannerview stays set. Because requestbanner creates a banner
    // only when that reference is empty, the request below takes the show-only path, and showing a
    // destroyed banner has no effect.
    layer.primary->OnDestroybanner();
    EXPECT_TRUE(ledger().banners().at(0)->destroyed);
    EXPECT_TRUE(layer.primary->bannerview);
    EXPECT_TRUE(layer.primary->bannerrequest.has_value());
    layer.primary->showBanner();
    layer.primary->requestbanner();
    EXPECT_EQ(ledger().banners().size(), 1u) << "no new banner after a destroy";
    EXPECT_FALSE(ledger().banners().at(0)->on_screen());
}

TEST_F(AdLayerTest, ShowInterstitialShowsWithoutLoadingAReplacement) {
    AdLayer layer = start_layer();
    layer.primary->showinterstialad();
    // The interstitial was used up by the first call and this method loads no other, so the second
    // call shows nothing. The single create is the one made at start.
    layer.primary->showinterstialad();
    EXPECT_EQ(shown(), Strings{"interstitial"}) << "an interstitial shows once per load";
    EXPECT_EQ(count("interstitial.create"), 1u);
}

TEST_F(AdLayerTest, ShowadsAsksTheCurrentInterstitialWithoutATestThenLoadsTheNext) {
    AdLayer layer = start_layer();
    // A real network loads in the background: the interstitial to show is the one loaded
    // earlier, never the one the replacement request has just created.
    auto ops_since = [this](std::size_t first) {
        // Lists each call recorded from the given index on as "operation outcome", so one
        // comparison covers both the order and the results.
        Strings out;
        for (std::size_t i = first; i < ledger().calls().size(); ++i)
            out.push_back(ledger().calls()[i].operation + " " + ledger().calls()[i].outcome);
        return out;
    };
    std::size_t before = ledger().calls().size();
    layer.facade->Showads();
    // Showing must come before creating: if the replacement were made first, the show would go to
    // the new interstitial instead of the one loaded earlier.
    EXPECT_EQ(ops_since(before), (Strings{"interstitial.show shown", "interstitial.create ok", "interstitial.load ok"}));

    // Spent by a show that loads no replacement: the facade still asks it to show.
    layer.primary->showinterstialad();
    before = ledger().calls().size();
    showads::inst->Show_Ads();
    // The failed show does not stop the sequence. A replacement is created and loaded all the
    // same, so a spent interstitial costs one showing and the next call has a loaded one.
    EXPECT_EQ(ops_since(before),
              (Strings{"interstitial.show not loaded", "interstitial.create ok", "interstitial.load ok"}));
}

TEST_F(AdLayerTest, ClassWideReferencesAreSetAtTheirMomentsAndTheLastToStartWins) {
    world->set_build_list({"Level"});
    scenes->scenes["Level"] = [](eng::World&) {};
    load("Level");

    // Added to a scene that is already running, so creation and start can be observed separately;
    // the frames() call below is what starts the layer.
    AdLayer first = add_ad_layer(*world);
    EXPECT_EQ(FacebookAds::instance.get(), first.third) << "the third network's holder is set when created";
    EXPECT_FALSE(showads::inst) << "the facade is published only when it starts";
    EXPECT_FALSE(admobads::instance);
    frames();
    EXPECT_EQ(showads::inst.get(), first.facade);
    EXPECT_EQ(admobads::instance.get(), first.primary);
    // Counts as the first call of the rotation, made through the first facade. The two calls at
    // the end go through the second one and complete the cycle.
    showads::inst->Show_Ads();

    AdLayer second = add_ad_layer(*world);
    EXPECT_EQ(FacebookAds::instance.get(), second.third);
    frames();
    EXPECT_EQ(showads::inst.get(), second.facade);
    EXPECT_EQ(admobads::instance.get(), second.primary);
    // The facade does not take its adapter from admobads::instance, which by now is the second
    // one. With two layers alive, the second facade therefore drives the first layer's primary
    // adapter.
    EXPECT_EQ(second.facade->ads.get(), first.primary) << "the search finds the first adapter in creation order";
    EXPECT_EQ(ledger().banners().size(), 2u) << "one banner per adapter";

    // The count is class-wide, not per facade.
    showads::inst->Show_Ads();
    showads::inst->Show_Ads();
    EXPECT_EQ(shown(), (Strings{"interstitial", "interstitial", "placement:video"}));
}

TEST_F(AdLayerTest, RewardedVideoIsShownThenLoadedAgainAtOnce) {
    AdLayer layer = start_layer();
    layer.facade->admobrewarded();
    layer.facade->admobrewarded();
    EXPECT_EQ(shown(), (Strings{"rewarded_video", "rewarded_video"}));
    auto loads = ledger().calls_of("rewarded.load");
    // One load at start and one after each of the two shows. Without the reload the second show
    // would have nothing to present.
    ASSERT_EQ(loads.size(), 3u);
    for (auto& l : loads) EXPECT_EQ(l.request_test_devices, Strings{}) << "the rewarded request has no test device";
    // The last recorded call is a load, so each show precedes its own reload.
    EXPECT_EQ(ledger().calls().back().operation, "rewarded.load");
}

TEST_F(AdLayerTest, PlacementPassThroughsAskTheirOwnReadinessQuery) {
    AdLayer layer = start_layer();
    struct Case {
        // A member pointer lets one loop body run all three pass-throughs through the same
        // sequence of states.
        void (showads::*call)();
        const char* placement;
        const char* query;
    };
    // The two video placements ask whether content is ready, while the banner asks the plainer
    // is_ready. Checking the last query's target ties it to the placement being tested.
    for (const Case& c : {Case{&showads::placementvideo, "video", "placement.is_content_ready"},
                          Case{&showads::placementrewarded, "rewardedVideo", "placement.is_content_ready"},
                          Case{&showads::showplacementbanner, "Banner", "placement.is_ready"}}) {
        SCOPED_TRACE(c.placement);
        const std::size_t shown_before = ledger().shown().size();
        (layer.facade->*c.call)();
        auto queries = ledger().calls_of(c.query);
        ASSERT_FALSE(queries.empty());
        EXPECT_EQ(queries.back().target, c.placement);
        ASSERT_EQ(ledger().shown().size(), shown_before + 1);
        EXPECT_EQ(ledger().shown().back().target, c.placement);

        // First way to be refused: the placement itself is not ready, so the shown count must stay
        // where the successful call left it.
        ledger().set_placement_ready(c.placement, false);
        (layer.facade->*c.call)();
        EXPECT_EQ(ledger().shown().size(), shown_before + 1) << "an unready placement shows nothing";

        // Readiness is restored before the content is made unshowable, so the second refusal can
        // only come from the content and not from the readiness test.
        ledger().set_placement_ready(c.placement, true);
        ledger().set_placement_showable(c.placement, false);
        (layer.facade->*c.call)();
        EXPECT_EQ(ledger().shown().size(), shown_before + 1) << "content that is not an ad is ignored";
    }
}

TEST_F(AdLayerTest, TheThirdNetworkOperationsDoNothing) {
    AdLayer layer = start_layer();
    const auto calls_before = ledger().call_count();
    layer.facade->ShowFacebookBanner();
    layer.facade->facebook_rewarded();
    layer.facade->ShowFacebookAd();
    // Compares the total over both networks, so a call diverted to another network would be
    // noticed as well as one to the third.
    EXPECT_EQ(ledger().call_count(), calls_before);
}

TEST_F(AdLayerTest, AMalformedTestDeviceIdIsLoggedWithItsKey) {
    // Replaced after the constructor has installed the networks but before the layer starts, which
    // is early enough because the id is read during start.
    eng::set_settings(eng::Settings::from_text(R"({"ads_test_device_id": "not-hex"})", "assets/settings.json"));
    eng::LogCapture log;
    start_layer();
    EXPECT_TRUE(log.contains("assets/settings.json: key \"ads_test_device_id\": expected 32 hexadecimal digits"));
    // A malformed id is reported but not dropped: it goes into the request unchanged, and loading
    // carries on.
    EXPECT_EQ(ledger().calls_of("banner.load").at(0).request_test_devices, Strings{"not-hex"});
}

TEST_F(AdLayerTest, DumpShowsTheAdRecordAfterFourShowAds) {
    start_layer();
    // Four calls cover one full cycle and the first slot of the next, so the dump must hold both
    // formats and keep them in the order shown.
    for (int i = 0; i < 4; ++i) showads::inst->Show_Ads();
    auto state = world->dump_state();
    Strings record;
    for (auto& s : state.at("ads").at("shown"))
        record.push_back(s.at("format").get<std::string>() + ":" + s.at("target").get<std::string>());
    EXPECT_EQ(record, (Strings{"interstitial:interstitial-unit", "interstitial:interstitial-unit", "placement:video",
                               "interstitial:interstitial-unit"}));
}

// Derives from ServicesWorld directly, so the install_ads call in AdLayerTest's constructor does
// not happen and the adapters start with no network.
class AdLayerWithoutBackendTest : public ServicesWorld {};

TEST_F(AdLayerWithoutBackendTest, EveryOperationIsSafeAndTheMissingNetworksAreLogged) {
    AdLayer layer;
    scenes->scenes["Level"] = [&layer](eng::World& w) { layer = add_ad_layer(w); };
    // With the privacy gate open, the absent network is the only thing left to stop the banner
    // calls.
    world->store().set_int(keys::privacyvalue, 1);
    eng::LogCapture log;
    open({"Level"});
    frames(2);
    EXPECT_TRUE(log.contains("admobads on Ads: no primary ad network is installed"));
    EXPECT_TRUE(log.contains("placementads on Ads: no placement ad network is installed"));
    EXPECT_EQ(log.count("adscalled"), 1u);
    EXPECT_EQ(log.count("againrun"), 1u);

    for (int i = 0; i < 3; ++i) showads::inst->Show_Ads();
    // The rotation advances even when nothing can be shown: three calls bring the counter back to
    // 0, just as with a network installed.
    EXPECT_EQ(showads::counter, 0);
    for (auto op : {&showads::admobrewarded, &showads::placementvideo, &showads::placementrewarded,
                    &showads::showplacementbanner})
        (layer.facade->*op)();
    // Runs every operation on an adapter that holds no banner or interstitial, so each has to cope
    // with empty references by itself.
    for (auto op : {&admobads::requestbanner, &admobads::showBanner, &admobads::HideBanner,
                    &admobads::OnDestroybanner, &admobads::showinterstialad, &admobads::show_rewardedad})
        (layer.primary->*op)();
    EXPECT_FALSE(layer.primary->bannerview);
    // Each adapter says so once, not on every call.
    std::size_t missing = 0;
    // This fragment is common to both adapters' messages. Counting it over the whole log, after
    // all the calls above, gives 2 only if each adapter reported once.
    for (auto& t : log.texts())
        if (t.find("ad network is installed") != std::string::npos) ++missing;
    EXPECT_EQ(missing, 2u);
}

}  // namespace
