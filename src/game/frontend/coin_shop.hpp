#pragma once
// The coin shops' one design, shared by the car shop and the gun shop: browsing a row of items,
// the stat bars and price of the item on show, and buying it with the saved coin balance. Each
// shop passes its own keys: the owned flag of an item and the key of the chosen item.
#include <string>
#include <string_view>

#include "game/state/prefs_keys.hpp"
#include "game/state/saved_sum.hpp"
#include "platform/log.hpp"
#include "platform/reflect.hpp"
#include "platform/registration.hpp"
#include "platform/store.hpp"
#include "platform/ui.hpp"
#include "platform/world.hpp"

namespace coin_shop {

struct Keys {
    std::string (*owned)(int index);
    std::string_view chosen;
    const char* item;  // "car" or "gun", for log lines
};

inline bool owned(eng::Store& store, const Keys& keys, int index) { return store.get_int(keys.owned(index)) == 1; }

inline constexpr const char* unsaved_purchase_notice = "The purchase could not be saved";

template <class Shop>
void show_notice(Shop& shop, const char* notice) {
    if (shop.save_notice) shop.save_notice->text = notice;
}

template <class Shop>
void open(Shop& shop, const Keys& keys) {
    auto& store = shop.world().store();
    shop.Buy_button->set_active(false);
    shop.total_coins->text = std::to_string(store.get_int(keys::total_coins));
    // The first item is everyone's from the start, whatever the store holds.
    store.set_int(keys.owned(0), 1);
}

// Moves one item along the row (+1 or -1); past either end nothing happens.
template <class Shop>
void browse(Shop& shop, const Keys& keys, int step) {
    const int last = static_cast<int>(shop.Cars.size()) - 1;
    const int to = shop.number_cars + step;
    if (to < 0 || to > last) return;
    auto& store = shop.world().store();
    shop.Cars[static_cast<std::size_t>(shop.number_cars)]->set_active(false);
    shop.Cars[static_cast<std::size_t>(to)]->set_active(true);
    shop.count += step;
    show_notice(shop, "");
    const auto at = static_cast<std::size_t>(shop.count);
    shop.speed->set_fill_amount(shop.speed_value[at]);
    shop.handling->set_fill_amount(shop.handling_value[at]);
    shop.breaked->set_fill_amount(shop.breaked_value[at]);
    const bool is_owned = owned(store, keys, shop.count);
    // Browsing onto an owned item chooses it; there is no separate choose button.
    if (is_owned) store.set_int(keys.chosen, shop.count);
    shop.Buy_button->set_active(!is_owned);
    shop.Next_buuton->set_active(is_owned);
    shop.buy_coins->text = std::to_string(shop.car_coins[at]);
    shop.number_cars = to;
}

template <class Shop>
void buy(Shop& shop, const Keys& keys) {
    auto& store = shop.world().store();
    const int item = shop.count;
    // The buy button hides for owned items, but a binding or a script can still reach this.
    if (owned(store, keys, item)) {
        eng::Log::info(std::string(keys.item) + " " + std::to_string(item) + " is already owned; nothing to buy");
        return;
    }
    const int price = shop.car_coins[static_cast<std::size_t>(item)];
    const int balance = store.get_int(keys::total_coins);
    if (balance < 0 || balance < price) {
        if (shop.sound_manager && shop.nogerms) shop.sound_manager->play_one_shot(shop.nogerms);
        return;
    }
    // Ownership, choice and coins land together or not at all, whatever stops the game between.
    eng::StoreGroup purchase(store);
    store.set_int(keys.owned(item), 1);
    store.set_int(keys.chosen, item);
    store.set_int(keys::total_coins, saved_sum(store.get_int(keys::total_coins), -price));
    if (!purchase.commit()) {
        eng::Log::error(std::string(keys.item) + " " + std::to_string(item) +
                        " not bought: the purchase could not be saved");
        // The Buy button stays, so the player may try again, but never without a word.
        show_notice(shop, unsaved_purchase_notice);
        return;
    }
    show_notice(shop, "");
    shop.total_coins->text = std::to_string(store.get_int(keys::total_coins));
    shop.Buy_button->set_active(false);
    shop.Next_buuton->set_active(true);
    if (shop.sound_manager && shop.equid) shop.sound_manager->play_one_shot(shop.equid);
}

// The fields, saved-state values and button operations that both shops expose under one set of
// names; each shop registers its own extras after them.
template <class Shop>
void register_fields(eng::TypeBuilder<Shop>& t) {
    t.field("Cars", &Shop::Cars);
    t.state("number_cars", &Shop::number_cars);
    t.field("speed", &Shop::speed);
    t.field("handling", &Shop::handling);
    t.field("breaked", &Shop::breaked);
    t.field("total_coins", &Shop::total_coins);
    t.field("buy_coins", &Shop::buy_coins);
    t.field("car_coins", &Shop::car_coins);
    t.state("count", &Shop::count);
    t.field("speed_value", &Shop::speed_value);
    t.field("handling_value", &Shop::handling_value);
    t.field("breaked_value", &Shop::breaked_value);
    t.field("sound_manager", &Shop::sound_manager);
    t.field("equid", &Shop::equid);
    t.field("nogerms", &Shop::nogerms);
    t.field("Buy_button", &Shop::Buy_button);
    t.field("Next_buuton", &Shop::Next_buuton);
    t.field("save_notice", &Shop::save_notice);
    t.op("Next_car", &Shop::Next_car);
    t.op("Previous_car", &Shop::Previous_car);
    t.op("Buy_Car", &Shop::Buy_Car);
}

// What the scene data of either shop must hold.
template <class Shop>
void check(const Shop& shop, eng::Validation& v) {
    const std::size_t n = shop.Cars.size();
    if (n == 0) v.fail("Cars needs at least one item");
    for (std::size_t i = 0; i < n; ++i)
        if (!shop.Cars[i]) v.fail("Cars/" + std::to_string(i) + " is not set");
    auto covers = [&](std::size_t size, const char* what) {
        if (size < n)
            v.fail(std::string(what) + " has " + std::to_string(size) + " entries for " + std::to_string(n) + " items");
    };
    covers(shop.car_coins.size(), "car_coins");
    covers(shop.speed_value.size(), "speed_value");
    covers(shop.handling_value.size(), "handling_value");
    covers(shop.breaked_value.size(), "breaked_value");
    for (std::size_t i = 0; i < shop.car_coins.size(); ++i)
        if (shop.car_coins[i] < 0) v.fail("car_coins/" + std::to_string(i) + " is negative: a purchase would add coins");
    if (!shop.speed || !shop.handling || !shop.breaked) v.fail("the three stat bars speed, handling and breaked need images");
    if (!shop.total_coins) v.fail("total_coins text is not set");
    if (!shop.buy_coins) v.fail("buy_coins text is not set");
    if (!shop.Buy_button) v.fail("Buy_button is not set");
    if (!shop.Next_buuton) v.fail("Next_buuton is not set");
}

}  // namespace coin_shop
