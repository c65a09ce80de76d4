#pragma once
// Worlds for the ad and analytics behaviours: scenes built in code, the local ad networks, and
// the ad layer's objects with known identifiers.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ads/local_ads.hpp"
#include "game/services/FacebookAds.hpp"
#include "game/services/admobads.hpp"
#include "game/services/placementads.hpp"
#include "game/services/showads.hpp"
#include "platform/class_state.hpp"
#include "platform/settings.hpp"
#include "platform/world.hpp"
#include "support/code_scenes.hpp"

namespace services_test {

inline constexpr const char* test_device = "0123456789ABCDEF0123456789abcdef";
inline constexpr const char* settings_game_id = "7654321";

using test_support::CodeScenes;

struct AdLayer {
    showads* facade = nullptr;
    admobads* primary = nullptr;
    placementads* placement = nullptr;
    FacebookAds* third = nullptr;
};

// The facade and the three network behaviours on one object, with the identifiers a scene gives.
inline AdLayer add_ad_layer(eng::World& world, bool keep_alive = false) {
    eng::World::CreationBatch batch(world);
    auto& object = world.create_object("Ads");
    AdLayer layer;
    layer.primary = &object.add_component<admobads>();
    layer.primary->appid = "app-id";
    layer.primary->bannerid = "banner-unit";
    layer.primary->intersitialid = "interstitial-unit";
    layer.primary->admobrewardedvideoid = "rewarded-unit";
    layer.placement = &object.add_component<placementads>();
    layer.facade = &object.add_component<showads>();
    layer.third = &object.add_component<FacebookAds>();
    if (keep_alive) world.keep_alive(object);
    return layer;
}

class ServicesWorld : public ::testing::Test {
protected:
    ServicesWorld() {
        eng::ClassState::reset_all();
        eng::set_settings(eng::Settings::from_text(std::string(R"({"ads_test_device_id": ")") + test_device +
                                                       R"(", "placement_game_id": ")" + settings_game_id + "\"}",
                                                   "test settings"));
        fresh_world();
    }
    // A new world as at launch: class-wide state reset, no scenes, no backends.
    void fresh_world() {
        world.reset();
        eng::ClassState::reset_all();
        world = std::make_unique<eng::World>();
        scenes = std::make_shared<CodeScenes>();
        world->set_scene_source(scenes);
        ads_system = nullptr;
    }
    ~ServicesWorld() override {
        world.reset();
        eng::reload_settings();
        eng::ClassState::reset_all();
    }

    eng::ads::AdLedger& ledger() { return ads_system->ledger(); }
    void install_ads() { ads_system = &eng::ads::install_local_ads(*world); }

    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) world->step(1.0 / 60.0);
    }
    // Builds the list from the scene names and opens the first.
    void open(std::vector<std::string> build_list) {
        world->set_build_list(std::move(build_list));
        world->load_scene(0);
        frames();
    }
    void load(std::string_view scene) {
        world->load_scene(scene);
        frames();
    }

    std::vector<std::string> shown() {
        std::vector<std::string> out;
        for (auto& s : ledger().shown()) out.push_back(s.format == "placement" ? "placement:" + s.target : s.format);
        return out;
    }
    std::size_t count(std::string_view op) { return ledger().calls_of(op).size(); }

    std::unique_ptr<eng::World> world;
    std::shared_ptr<CodeScenes> scenes;
    eng::ads::LocalAdsSystem* ads_system = nullptr;
};

}  // namespace services_test
