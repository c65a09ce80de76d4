/*
 * Shows video, rewarded and banner placements of the second ad network by name. The three public
 * operations follow one path: get the client, ask whether the placement is ready, then hand it to
 * show_content. When a step yields nothing the operation simply returns, so a caller gets no sign
 * of whether an ad appeared.
 */
#include "game/services/placementads.hpp"

#include "game/services/ad_layer_start.hpp"
#include "platform/log.hpp"
#include "platform/registration.hpp"
#include "platform/settings.hpp"
#include "platform/world.hpp"

ENG_TYPE(placementads,
         t.start_order(ad_layer_start_order);
         t.field("gameId", &placementads::gameId);
         t.field("testMode", &placementads::testMode);
         t.state("video_ad", &placementads::video_ad);
         t.state("banner_ad", &placementads::banner_ad);
         t.state("rewarded_video_ad", &placementads::rewarded_video_ad);
         t.op("Video_Ads", &placementads::Video_Ads);
         t.op("Rewarded_Ads", &placementads::Rewarded_Ads);
         t.op("Banner_show", &placementads::Banner_show);)

// The settings file holds the game id; a scene may still give its own.
placementads::placementads() : gameId(eng::settings().get_or("placement_game_id", "1234567")) {}

eng::ads::PlacementAdNetwork* placementads::network() {
    auto* client = eng::ads::placement_ads(&world());
    // Logged once per object; later calls still return null, and callers must test for it.
    if (!client && !reported_missing_network_) {
        reported_missing_network_ = true;
        eng::Log::error("placementads on " + game_object().path() +
                        ": no placement ad network is installed; its placements do nothing");
    }
    return client;
}

void placementads::start() {
    if (auto* client = network()) client->initialize(gameId, true);
}

void placementads::show_content(eng::ads::PlacementAdNetwork& client, const std::string& placement) {
    auto content = client.placement_content(placement);
    // Readiness was tested by the caller, but the content may still be absent or not of a kind
    // that can be shown; both cases end quietly.
    if (!content) return;
    if (auto* ad = content->showable()) ad->show();
}

void placementads::Video_Ads() {
    auto* client = network();
    if (!client || !client->is_content_ready(video_ad)) return;
    show_content(*client, video_ad);
}

void placementads::Rewarded_Ads() {
    auto* client = network();
    if (!client || !client->is_content_ready(rewarded_video_ad)) return;
    show_content(*client, rewarded_video_ad);
}

void placementads::Banner_show() {
    auto* client = network();
    // The banner is tested with is_ready, whereas the two video placements use is_content_ready.
    if (!client || !client->is_ready(banner_ad)) return;
    show_content(*client, banner_ad);
}
