// The garage's money and selection paths that the scenarios cannot reach: a purchase whose save
// fails, balances no honest play reaches, and stored or passed car numbers outside the six cars.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <ostream>

#include "economy_fixture.hpp"
#include "game/frontend/carselection.hpp"
#include "game/state/prefs_keys.hpp"
#include "platform/ui.hpp"

using economy_test::EconomyGame;

namespace {

// Presses the garage's own handlers in the loaded scene and checks that the component's balance,
// the stored keys and the screen tell the same story. Cases that need special stored values or a
// failing store put them in place before the scene opens, while those about balances and prices
// change the component afterwards. Car numbers are indexes from 0 to 5, and numbers outside are
// pulled to the nearer end.
class Garage : public EconomyGame {
protected:
    carselection& garage() { return component<carselection>("Garage"); }
    std::string gems_shown() { return component<eng::Text>("Canvas/Gems/Value").text; }
    std::string equip_caption() { return component<eng::Text>("Canvas/Equip/Label").text; }
};

// The parameter is the number of the write that fails, counted from the moment the store is armed.
class GarageFailedSave : public Garage, public ::testing::WithParamInterface<int> {};

TEST_P(GarageFailedSave, LeavesGemsFlagAndScreenAsTheyWere) {
    auto& store = flaky_store();
    open("Garage");
    garage().onselectcar(1);
    store.fail_write(GetParam());
    garage().OnBuyClick();

    EXPECT_EQ(store.get_int(keys::gemsvalue, -1), 10000);
    EXPECT_FALSE(store.has_key(keys::garage_car[1]));
    EXPECT_EQ(garage().Gemsvalue, 10000);
    EXPECT_EQ(gems_shown(), "10000");
    EXPECT_TRUE(active("Canvas/Buy"));
    EXPECT_TRUE(active("Canvas/LockStates/LockState2/Locked"));
    EXPECT_EQ(log_count("not bought: the purchase could not be saved"), 1u);
    EXPECT_EQ(component<eng::Text>("Canvas/SaveNotice").text, "The purchase could not be saved")
        << "a Buy button that does nothing, silently";

    // The next press, with the store working again, buys it.
    garage().OnBuyClick();
    EXPECT_EQ(store.get_int(keys::gemsvalue), 8500);
    EXPECT_EQ(store.get_int(keys::garage_car[1]), 1);
    EXPECT_EQ(component<eng::Text>("Canvas/SaveNotice").text, "");
}

// The purchase writes two keys: either failing keeps both out.
INSTANTIATE_TEST_SUITE_P(EitherWrite, GarageFailedSave, ::testing::Values(1, 2));

struct GarageBalanceCase {
    const char* name;
    int balance;
    int price;
    bool buys;
    int after;
};
void PrintTo(const GarageBalanceCase& c, std::ostream* os) { *os << c.name; }

class GarageBalance : public Garage, public ::testing::WithParamInterface<GarageBalanceCase> {};

TEST_P(GarageBalance, BuysOnlyFromABalanceThatCoversThePriceAndNeverWraps) {
    const GarageBalanceCase& c = GetParam();
    open("Garage");
    garage().CarPrices[2] = c.price;
    garage().Gemsvalue = c.balance;
    garage().onselectcar(2);
    garage().OnBuyClick();
    EXPECT_EQ(store().get_int(keys::garage_car[2]), c.buys ? 1 : 0);
    EXPECT_EQ(garage().Gemsvalue, c.after);
    if (c.buys) {
        EXPECT_EQ(store().get_int(keys::gemsvalue), c.after);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GarageBalance,
    ::testing::Values(GarageBalanceCase{"exactly_the_price", 2500, 2500, true, 0},
                      GarageBalanceCase{"one_short", 2499, 2500, false, 2499},
                      GarageBalanceCase{"negative_balance_and_a_free_car", -1, 0, false, -1},
                      GarageBalanceCase{"lowest_balance", INT_MIN, 0, false, INT_MIN},
                      GarageBalanceCase{"highest_balance", INT_MAX, 2500, true, INT_MAX - 2500}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Garage, VideoGemsTheStoreRefusesAreNotAddedAndSaySo) {
    auto& store = flaky_store();
    open("Garage");
    store.fail_write(1);
    garage().Onwatchvideogemsclick();

    EXPECT_EQ(store.get_int(keys::gemsvalue), 10000);
    EXPECT_EQ(garage().Gemsvalue, 10000) << "gems the store never took would be spent on a car";
    EXPECT_EQ(gems_shown(), "10000");
    EXPECT_EQ(log_count("video gems could not be saved"), 1u);
    EXPECT_EQ(component<eng::Text>("Canvas/SaveNotice").text, "The purchase could not be saved");

    // A car bought from the balance that stands, then the next video with the store working.
    garage().onselectcar(1);
    garage().OnBuyClick();
    EXPECT_EQ(garage().Gemsvalue, 8500);
    EXPECT_EQ(component<eng::Text>("Canvas/SaveNotice").text, "");
    garage().Onwatchvideogemsclick();
    EXPECT_EQ(garage().Gemsvalue, 8600);
    EXPECT_EQ(store.get_int(keys::gemsvalue), 8600);
    EXPECT_EQ(gems_shown(), "8600");
}

TEST_F(Garage, VideoGemsStopAtTheHighestBalance) {
    open("Garage");
    // With 50 left to the top, a larger reward added as a plain int would overflow; the sum has to
    // stop at INT_MAX.
    garage().Gemsvalue = INT_MAX - 50;
    garage().Onwatchvideogemsclick();
    EXPECT_EQ(garage().Gemsvalue, INT_MAX);
    EXPECT_EQ(store().get_int(keys::gemsvalue), INT_MAX);
    EXPECT_EQ(gems_shown(), std::to_string(INT_MAX));
}

TEST_F(Garage, AnOwnedCarIsNeverChargedAgainEvenWhenTheScreenStillOffersIt) {
    open("Garage");
    // Bought on another device of the same save, say: the flag is there, the screen is stale.
    store().set_int(keys::garage_car[4], 1);
    garage().onselectcar(4);
    garage().OnBuyClick();
    EXPECT_EQ(garage().Gemsvalue, 10000);
    EXPECT_EQ(store().get_int(keys::gemsvalue), 10000);
}

// "carsselect" holds a car the equip button wrote or the garage's own 20 ("none equipped"); a
// value no garage writes reads as none, so no car the player never equipped is labelled as
// equipped. A key never written reads as none when the garage opens and as car 0 on selection.
struct EquippedCase {
    const char* name;
    std::function<void(eng::Store&)> store;
    int at_opening;       // equipvalue once the garage opened
    int selected;         // the car then selected
    int on_selection;     // equipvalue after that selection
    const char* caption;  // the equip caption after it
    const char* warning;  // empty: none
};
void PrintTo(const EquippedCase& c, std::ostream* os) { *os << c.name; }

class GarageEquipped : public Garage, public ::testing::WithParamInterface<EquippedCase> {};

TEST_P(GarageEquipped, ReadsAStoredCarAsStoredAndAnythingElseAsNone) {
    const EquippedCase& c = GetParam();
    c.store(store());
    open("Garage");
    EXPECT_EQ(garage().equipvalue, c.at_opening);
    if (*c.warning) {
        EXPECT_EQ(log_count(c.warning), 1u) << "once, when the garage opens";
    }
    garage().onselectcar(c.selected);
    EXPECT_EQ(garage().equipvalue, c.on_selection);
    EXPECT_EQ(equip_caption(), c.caption);
    if (!*c.warning) {
        EXPECT_EQ(log_count("carsselect"), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Stored, GarageEquipped,
    ::testing::Values(
        EquippedCase{"never_written", [](eng::Store&) {}, 20, 0, 0, "Already Equiped", ""},
        EquippedCase{"none_equipped", [](eng::Store& s) { s.set_int(keys::carsselect, 20); }, 20, 0, 20,
                     "Equip This Car", ""},
        EquippedCase{"car_3", [](eng::Store& s) { s.set_int(keys::carsselect, 3); }, 3, 3, 3, "Already Equiped", ""},
        EquippedCase{"the_last_car", [](eng::Store& s) { s.set_int(keys::carsselect, 5); }, 5, 5, 5,
                     "Already Equiped", ""},
        EquippedCase{"one_past_the_last_car", [](eng::Store& s) { s.set_int(keys::carsselect, 6); }, 20, 5, 20,
                     "Equip This Car", "carsselect 6 is outside 0..5; using 20"},
        EquippedCase{"past_the_cars", [](eng::Store& s) { s.set_int(keys::carsselect, 9); }, 20, 5, 20,
                     "Equip This Car", "carsselect 9 is outside 0..5; using 20"},
        EquippedCase{"past_none", [](eng::Store& s) { s.set_int(keys::carsselect, 21); }, 20, 5, 20,
                     "Equip This Car", "carsselect 21 is outside 0..5; using 20"},
        EquippedCase{"negative", [](eng::Store& s) { s.set_int(keys::carsselect, -1); }, 20, 0, 20,
                     "Equip This Car", "carsselect -1 is outside 0..5; using 20"},
        EquippedCase{"text", [](eng::Store& s) { s.set_string(keys::carsselect, "3"); }, 20, 0, 20,
                     "Equip This Car", "carsselect is not an integer; using 20"}),
    [](const auto& p) { return std::string(p.param.name); });

// The equip button shows for unlocked cars only; a binding or a script that presses it on a
// locked car equips nothing, as the coin shops refuse the same path.
TEST_F(Garage, OnlyAnUnlockedCarCanBeEquippedWhateverReachesTheEquipButton) {
    open("Garage");
    garage().onselectcar(2);
    const std::string caption = equip_caption();
    garage().OnEquipCar();
    EXPECT_FALSE(store().has_key(keys::carsselect));
    EXPECT_EQ(equip_caption(), caption);
    EXPECT_EQ(log_count("garage car 2 is locked; nothing to equip"), 1u);

    store().set_int(keys::carsselect, 4);
    garage().OnEquipCar();
    EXPECT_EQ(store().get_int(keys::carsselect), 4) << "the car equipped before stays equipped";

    garage().OnBuyClick();
    ASSERT_EQ(store().get_int(keys::garage_car[2]), 1);
    garage().OnEquipCar();
    EXPECT_EQ(store().get_int(keys::carsselect), 2);
    EXPECT_EQ(equip_caption(), "Already Equiped");
}

TEST_F(Garage, SelectingACarNumberOutsideTheSixShowsTheNearestCarWithAWarning) {
    open("Garage");
    garage().onselectcar(-4);
    EXPECT_EQ(garage().showcarvalue, 0);
    garage().onselectcar(12);
    EXPECT_EQ(garage().showcarvalue, 5);
    // Object names count from one, so index 5 is Car6.
    EXPECT_TRUE(active("Car6"));
    EXPECT_FALSE(active("Car1"));
    EXPECT_EQ(log_count("garage car 12 is outside 0..5; using 5"), 1u);
}

}  // namespace
