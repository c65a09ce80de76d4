/*
 * Keeps a bounded record of ad calls, shown ads and banners, together with per-placement switches,
 * and writes it all out as JSON. Calls and shown ads enter at the back and the oldest leave from
 * the front once there are more than kept_, while separate counters go on holding the totals.
 * Banners follow another rule: trim removes destroyed ones only, so those still in use stay
 * however many there are.
 */
#include "ad_ledger.hpp"

#include <algorithm>

namespace eng::ads {

void AdLedger::set_kept(std::size_t entries) {
    // At least one entry is kept, so the latest call and the latest shown ad can still be read
    // after a request for 0.
    kept_ = std::max<std::size_t>(entries, 1);
    trim();
}

void AdLedger::trim() {
    while (calls_.size() > kept_) calls_.pop_front();
    while (shown_.size() > kept_) shown_.pop_front();
    // A destroyed banner shows nothing and answers nothing: only the newest are worth keeping.
    std::size_t destroyed = 0;
    for (auto& b : banners_) destroyed += b->destroyed;
    // Walks from the oldest and stops once enough are gone. With kept_ at 2 and the banners
    // destroyed, live, destroyed, destroyed, the first is erased and the other three stay.
    for (auto it = banners_.begin(); destroyed > kept_ && it != banners_.end();) {
        if ((*it)->destroyed) {
            it = banners_.erase(it);
            --destroyed;
        } else {
            ++it;
        }
    }
}

void AdLedger::record(AdCall call) {
    ++call_count_;
    calls_.push_back(std::move(call));
    // One removal is enough, since the list was within the limit before this entry was added.
    if (calls_.size() > kept_) calls_.pop_front();
}

void AdLedger::record_shown(ShownAd ad) {
    ++shown_count_;
    shown_.push_back(std::move(ad));
    if (shown_.size() > kept_) shown_.pop_front();
}

std::vector<AdCall> AdLedger::calls_of(std::string_view operation) const {
    std::vector<AdCall> out;
    for (auto& c : calls_)
        if (c.operation == operation) out.push_back(c);
    return out;
}

// The index operator creates the entry on first use, and the placement's other switch is left as
// it was.
void AdLedger::set_placement_ready(std::string placement, bool ready) { placements_[std::move(placement)].ready = ready; }

void AdLedger::set_placement_showable(std::string placement, bool showable) {
    placements_[std::move(placement)].showable = showable;
}

bool AdLedger::placement_ready(std::string_view placement) const {
    auto it = placements_.find(placement);
    // A placement that was never configured counts as ready, so a caller has to name just the ones
    // that should not be.
    return it == placements_.end() || it->second.ready;
}

bool AdLedger::placement_showable(std::string_view placement) const {
    auto it = placements_.find(placement);
    return it == placements_.end() || it->second.showable;
}

std::shared_ptr<BannerState> AdLedger::add_banner(std::string unit, BannerSize size, BannerPosition position) {
    auto banner = std::make_shared<BannerState>();
    banner->id = static_cast<int>(banners_.size()) + 1;
    banner->unit = std::move(unit);
    banner->size = size;
    banner->position = position;
    // The ledger and the caller share one state, so changes made through the returned pointer show
    // up in to_json, and the caller's pointer stays valid after trim drops the banner.
    banners_.push_back(banner);
    trim();
    return banner;
}

// Assigning a fresh ledger resets the counters, placements and app ids along with the lists, and
// would cover a field added later. The limit is a setting rather than a record, so it is carried
// across.
void AdLedger::clear() {
    const std::size_t kept = kept_;
    *this = AdLedger();
    kept_ = kept;
}

nlohmann::json AdLedger::to_json() const {
    using nlohmann::json;
    json out;
    // The id is written as an empty string when there is none, and "initialized" tells that apart
    // from an id that was set.
    out["primary"] = {{"initialized", primary_app_id.has_value()}, {"app_id", primary_app_id.value_or("")}};
    json placements = json::object();
    for (auto& [name, p] : placements_) placements[name] = {{"ready", p.ready}, {"showable", p.showable}};
    out["placement"] = {{"initialized", placement_game_id.has_value()},
                        {"game_id", placement_game_id.value_or("")},
                        {"test_mode", placement_test_mode},
                        {"placements", placements}};
    json banners = json::array();
    for (auto& b : banners_)
        banners.push_back({{"id", b->id},
                           {"unit", b->unit},
                           {"size", to_string(b->size)},
                           {"position", to_string(b->position)},
                           {"loaded", b->loaded},
                           {"visible", b->visible},
                           {"destroyed", b->destroyed},
                           {"on_screen", b->on_screen()}});
    out["banners"] = std::move(banners);
    json shown = json::array();
    for (auto& s : shown_) shown.push_back({{"network", s.network}, {"format", s.format}, {"target", s.target}});
    out["shown"] = std::move(shown);
    out["shown_count"] = shown_count_;
    // The total less what is still held: 12 ads shown with a limit of 10 gives 2 dropped.
    out["shown_dropped"] = shown_count_ - shown_.size();
    json calls = json::array();
    for (auto& c : calls_) {
        json call{{"network", c.network}, {"op", c.operation}, {"target", c.target}, {"outcome", c.outcome}};
        // The "request" key appears only on calls that carry a test device value, so a reader must
        // allow for its absence.
        if (c.request_test_devices) call["request"] = {{"test_devices", *c.request_test_devices}};
        calls.push_back(std::move(call));
    }
    out["calls"] = std::move(calls);
    out["call_count"] = call_count_;
    out["calls_dropped"] = call_count_ - calls_.size();
    out["kept"] = kept_;
    return out;
}

}  // namespace eng::ads
