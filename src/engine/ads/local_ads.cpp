/*
 * Answers both ad interfaces from memory: requests are judged against the state in one shared
 * AdLedger and their outcomes are written back there as call records. make_local_ads creates that
 * ledger and gives it to the two networks and to the system that dumps it, so a readiness flag set
 * on the ledger decides a network's next answer. The ads handed out hold the ledger by shared_ptr
 * and can outlive the network that made them. Order matters: a load on the primary network needs
 * the app id stored by initialize, and a placement needs the game id in the same way.
 */
#include "local_ads.hpp"

namespace eng::ads {

namespace {

constexpr const char* primary = "primary";
constexpr const char* placement_network = "placement";

// Each operation passes use() first, then changes the state, then records, so one call leaves
// exactly one record whether it succeeds or is refused.
class LocalBanner : public BannerView {
public:
    LocalBanner(std::shared_ptr<AdLedger> ledger, std::shared_ptr<BannerState> state)
        : ledger_(std::move(ledger)), state_ptr_(std::move(state)), state_(*state_ptr_) {}

    void load_ad(const AdRequest& request) override {
        if (!use("banner.load", request.test_devices())) return;
        if (!ledger_->primary_app_id) {
            record("banner.load", "not initialized", request.test_devices());
            return;
        }
        state_.loaded = true;
        record("banner.load", "ok", request.test_devices());
    }
    void show() override {
        if (!use("banner.show")) return;
        // Visibility is remembered even before a load. After show() and then load_ad(),
        // on_screen() turns from false to true without a second show().
        state_.visible = true;
        record("banner.show", state_.loaded ? "ok" : "not loaded yet");
    }
    void hide() override {
        if (!use("banner.hide")) return;
        state_.visible = false;
        record("banner.hide", "ok");
    }
    void destroy() override {
        if (!use("banner.destroy")) return;
        // The loaded flag stays as it was; on_screen() is false because of the other two flags. A
        // second destroy() stops in use() and records "destroyed" instead of "ok".
        state_.destroyed = true;
        state_.visible = false;
        record("banner.destroy", "ok");
    }
    void set_position(BannerPosition position) override {
        if (!use("banner.set_position")) return;
        state_.position = position;
        record("banner.set_position", std::string(to_string(position)));
    }

private:
    // A destroyed banner answers nothing; the call is still recorded.
    bool use(const char* operation, std::optional<std::vector<std::string>> devices = std::nullopt) {
        if (!state_.destroyed) return true;
        record(operation, "destroyed", std::move(devices));
        return false;
    }
    void record(const char* operation, std::string outcome,
                std::optional<std::vector<std::string>> devices = std::nullopt) {
        // The values follow AdCall's member order. Four of the five members are strings, so
        // swapping two of them would still compile and put wrong data in the record.
        ledger_->record({primary, operation, state_.unit, std::move(devices), std::move(outcome)});
    }

    std::shared_ptr<AdLedger> ledger_;
    // Owns the object that state_ refers to, and must stay declared before state_, because the
    // constructor binds the reference by dereferencing this pointer.
    std::shared_ptr<BannerState> state_ptr_;
    BannerState& state_;
};

// A full-screen ad of the primary network: good for one showing per load. `kind` names its
// operations in the call record ("interstitial.load") and `shown_as` its entry among shown ads.
class OneShowPerLoad {
public:
    // Without a unit the target stays empty until the first load, so a show() before that records
    // "not loaded" with an empty target.
    OneShowPerLoad(std::shared_ptr<AdLedger> ledger, const char* kind, const char* shown_as, std::string unit = {})
        : ledger_(std::move(ledger)), kind_(kind), shown_as_(shown_as), unit_(std::move(unit)) {}

    void load(const AdRequest& request, std::string unit) {
        unit_ = std::move(unit);
        // Assigned rather than only set, so a load without an app id also cancels an earlier load.
        // Loads do not add up: two loads followed by two shows give "shown", then "not loaded".
        loaded_ = ledger_->primary_app_id.has_value();
        ledger_->record({primary, kind_ + ".load", unit_, request.test_devices(), loaded_ ? "ok" : "not initialized"});
    }
    bool loaded() const { return loaded_; }
    void show() {
        if (!loaded_) {
            ledger_->record({primary, kind_ + ".show", unit_, std::nullopt, "not loaded"});
            return;
        }
        // Uses up the load. The refused path above returns before record_shown, so only real
        // showings enter the list of shown ads.
        loaded_ = false;
        ledger_->record({primary, kind_ + ".show", unit_, std::nullopt, "shown"});
        ledger_->record_shown({primary, shown_as_, unit_});
    }

private:
    std::shared_ptr<AdLedger> ledger_;
    std::string kind_, shown_as_, unit_;
    bool loaded_ = false;
};

class LocalInterstitial : public InterstitialAd {
public:
    // unit_ is declared before ad_, so it copies the id before the parameter is moved from. With
    // the members swapped, unit_ could lose the id that load_ad passes on each time.
    LocalInterstitial(std::shared_ptr<AdLedger> ledger, std::string unit)
        : unit_(unit), ad_(std::move(ledger), "interstitial", "interstitial", std::move(unit)) {}

    void load_ad(const AdRequest& request) override { ad_.load(request, unit_); }
    bool is_loaded() const override { return ad_.loaded(); }
    void show() override { ad_.show(); }

private:
    std::string unit_;
    OneShowPerLoad ad_;
};

class LocalRewardedVideo : public RewardedVideoAd {
public:
    // Operations and shown ads carry different names here: the calls are "rewarded.load" and
    // "rewarded.show", while the shown ad has the format "rewarded_video".
    explicit LocalRewardedVideo(std::shared_ptr<AdLedger> ledger) : ad_(std::move(ledger), "rewarded", "rewarded_video") {}

    void load_ad(const AdRequest& request, std::string_view unit_id) override { ad_.load(request, std::string(unit_id)); }
    bool is_loaded() const override { return ad_.loaded(); }
    void show() override { ad_.show(); }

private:
    OneShowPerLoad ad_;
};

// Holds no load state: readiness was checked when placement_content handed it out, and every
// show() counts as another showing.
class LocalPlacementAd : public ShowableContent {
public:
    LocalPlacementAd(std::shared_ptr<AdLedger> ledger, std::string placement)
        : ledger_(std::move(ledger)), placement_(std::move(placement)) {}
    std::string_view kind() const override { return "showable_ad"; }
    void show() override {
        ledger_->record({placement_network, "placement.show", placement_, std::nullopt, "shown"});
        ledger_->record_shown({placement_network, "placement", placement_});
    }

private:
    std::shared_ptr<AdLedger> ledger_;
    std::string placement_;
};

// Content that is not an ad, such as a promotion the network chose to fill the placement with.
class LocalOtherContent : public PlacementContent {
public:
    std::string_view kind() const override { return "promotion"; }
};

}  // namespace

void LocalPrimaryNetwork::initialize(std::string_view app_id) {
    ledger_->primary_app_id = std::string(app_id);
    ledger_->record({primary, "initialize", std::string(app_id), std::nullopt, "ok"});
}

std::shared_ptr<BannerView> LocalPrimaryNetwork::create_banner(std::string_view unit_id, BannerSize size,
                                                               BannerPosition position) {
    auto state = ledger_->add_banner(std::string(unit_id), size, position);
    ledger_->record({primary, "banner.create", state->unit, std::nullopt,
                     std::string(to_string(size)) + " " + std::string(to_string(position))});
    return std::make_shared<LocalBanner>(ledger_, state);
}

// Each call makes a separate object with its own loaded flag, so two interstitials of the same
// unit are loaded and used up independently.
std::shared_ptr<InterstitialAd> LocalPrimaryNetwork::create_interstitial(std::string_view unit_id) {
    ledger_->record({primary, "interstitial.create", std::string(unit_id), std::nullopt, "ok"});
    return std::make_shared<LocalInterstitial>(ledger_, std::string(unit_id));
}

// One object serves all callers, created on first use. Loading unit "a" and then "b" leaves only
// "b" to show, once, whichever pointer is used.
std::shared_ptr<RewardedVideoAd> LocalPrimaryNetwork::rewarded_video() {
    if (!rewarded_) rewarded_ = std::make_shared<LocalRewardedVideo>(ledger_);
    return rewarded_;
}

void LocalPlacementNetwork::initialize(std::string_view game_id, bool test_mode) {
    ledger_->placement_game_id = std::string(game_id);
    ledger_->placement_test_mode = test_mode;
    ledger_->record({placement_network, "initialize", std::string(game_id), std::nullopt,
                     test_mode ? "test mode" : "live mode"});
}

// The game id is checked first, so a placement marked ready still answers false before initialize.
// The caller sees only the bool; the recorded outcome tells the two refusals apart.
bool LocalPlacementNetwork::answer_ready(std::string_view operation, std::string_view placement) {
    const char* outcome = "ready";
    bool ready = true;
    if (!ledger_->placement_game_id) {
        outcome = "not initialized";
        ready = false;
    } else if (!ledger_->placement_ready(placement)) {
        outcome = "not ready";
        ready = false;
    }
    ledger_->record({placement_network, std::string(operation), std::string(placement), std::nullopt, outcome});
    return ready;
}

bool LocalPlacementNetwork::is_ready(std::string_view placement) { return answer_ready("placement.is_ready", placement); }

// Looks at the same flag as is_ready and ignores showability: a ready placement set as not
// showable answers true here, and placement_content then returns a promotion.
bool LocalPlacementNetwork::is_content_ready(std::string_view placement) {
    return answer_ready("placement.is_content_ready", placement);
}

std::shared_ptr<PlacementContent> LocalPlacementNetwork::placement_content(std::string_view placement) {
    std::string name(placement);
    // Tests the ledger directly instead of calling answer_ready, which would add a readiness
    // record the game never asked for. Both causes are recorded as "none".
    if (!ledger_->placement_game_id || !ledger_->placement_ready(placement)) {
        ledger_->record({placement_network, "placement.content", name, std::nullopt, "none"});
        return nullptr;
    }
    if (!ledger_->placement_showable(placement)) {
        ledger_->record({placement_network, "placement.content", name, std::nullopt, "promotion"});
        // This type does not derive from ShowableContent, so a caller has to check what it
        // received before trying to show it.
        return std::make_shared<LocalOtherContent>();
    }
    ledger_->record({placement_network, "placement.content", name, std::nullopt, "showable_ad"});
    return std::make_shared<LocalPlacementAd>(ledger_, name);
}

void LocalAdsSystem::dump(nlohmann::json& state) const { state["ads"] = ledger_->to_json(); }

std::unique_ptr<LocalAdsSystem> make_local_ads(World& world) {
    auto ledger = std::make_shared<AdLedger>();
    world.set_service<PrimaryAdNetwork>(std::make_shared<LocalPrimaryNetwork>(ledger));
    world.set_service<PlacementAdNetwork>(std::make_shared<LocalPlacementNetwork>(ledger));
    return std::make_unique<LocalAdsSystem>(ledger);
}

LocalAdsSystem& install_local_ads(World& world) { return world.add_system(make_local_ads(world)); }

}  // namespace eng::ads

namespace {
// Both networks are local in every build; the windowed game draws what the ledger holds.
const eng::SystemFactories local_ads_factory("ads", 80, [](eng::World& world, const eng::SystemOptions&) {
    return std::unique_ptr<eng::System>(eng::ads::make_local_ads(world));
});
}  // namespace
