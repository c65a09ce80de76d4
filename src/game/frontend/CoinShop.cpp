/*
 * Runs a shop in which the player steps along a row of items and pays for them from a coin balance
 * kept in the store. Browsing and buying both read and write the store directly: ownership is one
 * flag per item, the choice is one key, and both key names come from the derived shop. Stepping
 * moves the item on show, redraws its figures and decides which button is visible; buying then
 * acts on that same item. The scene rule vouches for the list sizes and references that the
 * methods use without checking.
 */
#include "game/frontend/CoinShop.hpp"

#include "game/frontend/purchase_notice.hpp"
#include "game/state/prefs_keys.hpp"
#include "game/state/saved_sum.hpp"
#include "platform/log.hpp"
#include "platform/registration.hpp"
#include "platform/store.hpp"
#include "platform/world.hpp"

namespace {

// What the scene data of either shop must hold.
void check(const CoinShop& shop, eng::Validation& v) {
    // Cars sets the row's length; browse and Buy_Car index the other lists up to it without bounds
    // checks.
    const std::size_t n = shop.Cars.size();
    if (n == 0) v.fail("Cars needs at least one item");
    for (std::size_t i = 0; i < n; ++i)
        if (!shop.Cars[i]) v.fail("Cars/" + std::to_string(i) + " is not set");
    // Longer lists pass, since the surplus entries are never reached: 5 prices for 4 cars is
    // accepted, 3 is not.
    auto covers = [&](std::size_t size, const char* what) {
        if (size < n)
            v.fail(std::string(what) + " has " + std::to_string(size) + " entries for " + std::to_string(n) +
                   " items");
    };
    covers(shop.car_coins.size(), "car_coins");
    covers(shop.speed_value.size(), "speed_value");
    covers(shop.handling_value.size(), "handling_value");
    covers(shop.breaked_value.size(), "breaked_value");
    for (std::size_t i = 0; i < shop.car_coins.size(); ++i)
        if (shop.car_coins[i] < 0)
            v.fail("car_coins/" + std::to_string(i) + " is negative: a purchase would add coins");
    if (!shop.speed || !shop.handling || !shop.breaked)
        v.fail("the three stat bars speed, handling and breaked need images");
    if (!shop.total_coins) v.fail("total_coins text is not set");
    if (!shop.buy_coins) v.fail("buy_coins text is not set");
    if (!shop.Buy_button) v.fail("Buy_button is not set");
    if (!shop.Next_buuton) v.fail("Next_buuton is not set");
}

}  // namespace

ENG_TYPE(CoinShop,
         t.field("Cars", &CoinShop::Cars);
         t.state("number_cars", &CoinShop::number_cars);
         t.field("speed", &CoinShop::speed);
         t.field("handling", &CoinShop::handling);
         t.field("breaked", &CoinShop::breaked);
         t.field("total_coins", &CoinShop::total_coins);
         t.field("buy_coins", &CoinShop::buy_coins);
         t.field("car_coins", &CoinShop::car_coins);
         t.state("count", &CoinShop::count);
         t.field("speed_value", &CoinShop::speed_value);
         t.field("handling_value", &CoinShop::handling_value);
         t.field("breaked_value", &CoinShop::breaked_value);
         t.field("sound_manager", &CoinShop::sound_manager);
         t.field("equid", &CoinShop::equid);
         t.field("nogerms", &CoinShop::nogerms);
         t.field("Buy_button", &CoinShop::Buy_button);
         t.field("Next_buuton", &CoinShop::Next_buuton);
         t.field("save_notice", &CoinShop::save_notice);
         t.op("Next_car", &CoinShop::Next_car);
         t.op("Previous_car", &CoinShop::Previous_car);
         t.op("Buy_Car", &CoinShop::Buy_Car);
         t.rule(check);)

bool CoinShop::owned(int index) const { return world().store().get_int(keys_.owned(index)) == 1; }

void CoinShop::show_notice(const char* notice) {
    if (save_notice) save_notice->text = notice;
}

// Only the balance and the buy button are set here; price and stat bars keep the scene's content
// until the first browse.
void CoinShop::start() {
    auto& store = world().store();
    Buy_button->set_active(false);
    total_coins->text = std::to_string(store.get_int(keys::total_coins));
    // The first item is everyone's from the start, whatever the store holds.
    store.set_int(keys_.owned(0), 1);
}

void CoinShop::Next_car() { browse(+1); }
void CoinShop::Previous_car() { browse(-1); }

void CoinShop::browse(int step) {
    const int last = static_cast<int>(Cars.size()) - 1;
    const int to = number_cars + step;
    // With 4 items the positions are 0 to 3, so a step from 3 to 4 returns before anything
    // changes.
    if (to < 0 || to > last) return;
    auto& store = world().store();
    Cars[static_cast<std::size_t>(number_cars)]->set_active(false);
    Cars[static_cast<std::size_t>(to)]->set_active(true);
    // count and number_cars both begin at 0 and move by the same step, so they name the same item.
    count += step;
    // A refusal belongs to the item just left, so it must not stay beside the next one.
    show_notice("");
    const auto at = static_cast<std::size_t>(count);
    speed->set_fill_amount(speed_value[at]);
    handling->set_fill_amount(handling_value[at]);
    breaked->set_fill_amount(breaked_value[at]);
    const bool is_owned = owned(count);
    // Browsing onto an owned item chooses it; there is no separate choose button.
    if (is_owned) store.set_int(keys_.chosen, count);
    Buy_button->set_active(!is_owned);
    Next_buuton->set_active(is_owned);
    buy_coins->text = std::to_string(car_coins[at]);
    number_cars = to;
}

void CoinShop::Buy_Car() {
    auto& store = world().store();
    const int item = count;
    // The buy button hides for owned items, but a binding or a script can still reach this.
    if (owned(item)) {
        eng::Log::info(std::string(keys_.item) + " " + std::to_string(item) +
                       " is already owned; nothing to buy");
        return;
    }
    const int price = car_coins[static_cast<std::size_t>(item)];
    const int balance = store.get_int(keys::total_coins);
    // A balance equal to the price is enough: 500 coins buy an item at 500 and leave 0.
    if (balance < 0 || balance < price) {
        if (sound_manager && nogerms) sound_manager->play_one_shot(nogerms);
        return;
    }
    // Ownership, choice and coins land together or not at all, whatever stops the game between.
    eng::StoreGroup purchase(store);
    store.set_int(keys_.owned(item), 1);
    store.set_int(keys_.chosen, item);
    // The price goes in as a negative amount: 700 coins and a price of 500 store 200.
    store.set_int(keys::total_coins, saved_sum(store.get_int(keys::total_coins), -price));
    if (!purchase.commit()) {
        eng::Log::error(std::string(keys_.item) + " " + std::to_string(item) +
                        " not bought: the purchase could not be saved");
        // The Buy button stays, so the player may try again, but never without a word.
        show_notice(unsaved_purchase_notice);
        // Neither the balance text nor the buttons have been touched yet, so they still match an
        // unbought item.
        return;
    }
    show_notice("");
    // Read back from the store, so the text shows what was saved.
    total_coins->text = std::to_string(store.get_int(keys::total_coins));
    Buy_button->set_active(false);
    Next_buuton->set_active(true);
    if (sound_manager && equid) sound_manager->play_one_shot(equid);
}
