// The garage's money and selection paths that the scenarios cannot reach: a purchase whose save
// fails, balances no honest play reaches, and stored or passed car numbers outside the six cars.
#include <gtest/gtest.h>

#include <climits>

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
    // Armed after the scene is open and the car selected, so that write 1 is the first one of the
    // purchase.
    store.fail_write(GetParam());
    garage().OnBuyClick();

    // The default of -1 tells a missing key from a stored balance.
    EXPECT_EQ(store.get_int(keys::gemsvalue, -1), 10000);
    EXPECT_FALSE(store.has_key(keys::garage_car[1]));
    EXPECT_EQ(garage().Gemsvalue, 10000);
    EXPECT_EQ(gems_shown(), "10000");
    EXPECT_TRUE(active("Canvas/Buy"));
    EXPECT_TRUE(active("Canvas/LockStates/LockState2/Locked"));
    EXPECT_EQ(log_count("not bought: the purchase could not be saved"), 1u);

    // The next press, with the store working again, buys it.
    garage().OnBuyClick();
    // The failure hits a single write number, so the second press saves normally: 10000 less the
    // price of 1500.
    EXPECT_EQ(store.get_int(keys::gemsvalue), 8500);
    EXPECT_EQ(store.get_int(keys::garage_car[1]), 1);
}

// The purchase writes two keys: either failing keeps both out.
INSTANTIATE_TEST_SUITE_P(EitherWrite, GarageFailedSave, ::testing::Values(1, 2));

struct BalanceCase {
    const char* name;
    int balance;
    int price;
    bool buys;
    int after;
};
// GoogleTest finds this overload by argument type and prints the case's name in place of its raw
// bytes.
void PrintTo(const BalanceCase& c, std::ostream* os) { *os << c.name; }

class GarageBalance : public Garage, public ::testing::WithParamInterface<BalanceCase> {};

TEST_P(GarageBalance, BuysOnlyFromABalanceThatCoversThePriceAndNeverWraps) {
    const BalanceCase& c = GetParam();
    open("Garage");
    garage().CarPrices[2] = c.price;
    garage().Gemsvalue = c.balance;
    garage().onselectcar(2);
    garage().OnBuyClick();
    EXPECT_EQ(store().get_int(keys::garage_car[2]), c.buys ? 1 : 0);
    EXPECT_EQ(garage().Gemsvalue, c.after);
    // The balance was put into the component and not into the store, so the two can be compared
    // only once a purchase has saved it.
    if (c.buys) {
        EXPECT_EQ(store().get_int(keys::gemsvalue), c.after);
    }
}

// A price of 0 still needs a balance of at least 0, which is why -1 and INT_MIN are refused and
// left unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, GarageBalance,
    ::testing::Values(BalanceCase{"exactly_the_price", 2500, 2500, true, 0},
                      BalanceCase{"one_short", 2499, 2500, false, 2499},
                      BalanceCase{"negative_balance_and_a_free_car", -1, 0, false, -1},
                      BalanceCase{"lowest_balance", INT_MIN, 0, false, INT_MIN},
                      BalanceCase{"highest_balance", INT_MAX, 2500, true, INT_MAX - 2500}),
    [](const auto& p) { return std::string(p.param.name); });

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

TEST_F(Garage, StoredEquippedCarOutsideTheSixIsClampedWithAWarning) {
    store().set_int(keys::carsselect, 9);
    open("Garage");
    EXPECT_EQ(garage().equipvalue, 5);
    EXPECT_EQ(log_count("carsselect 9 is outside 0..5; using 5"), 1u);
    // Selecting car 5 shows that the screen, too, treats the clamped car as the equipped one.
    garage().onselectcar(5);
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
