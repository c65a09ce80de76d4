#include "game/frontend/GunSelection.hpp"

#include "game/frontend/coin_shop.hpp"
#include "platform/registration.hpp"

namespace {
const coin_shop::Keys gun_keys{&keys::unlock_gun, keys::Selected_gun, "gun"};
}

ENG_TYPE(GunSelection,
         t.field("Cars", &GunSelection::Cars);
         t.state("number_cars", &GunSelection::number_cars);
         t.field("speed", &GunSelection::speed);
         t.field("handling", &GunSelection::handling);
         t.field("breaked", &GunSelection::breaked);
         t.field("total_coins", &GunSelection::total_coins);
         t.field("buy_coins", &GunSelection::buy_coins);
         t.field("car_coins", &GunSelection::car_coins);
         t.state("count", &GunSelection::count);
         t.field("speed_value", &GunSelection::speed_value);
         t.field("handling_value", &GunSelection::handling_value);
         t.field("breaked_value", &GunSelection::breaked_value);
         t.field("sound_manager", &GunSelection::sound_manager);
         t.field("equid", &GunSelection::equid);
         t.field("nogerms", &GunSelection::nogerms);
         t.field("Buy_button", &GunSelection::Buy_button);
         t.field("Next_buuton", &GunSelection::Next_buuton);
         t.field("save_notice", &GunSelection::save_notice);
         t.op("Next_car", &GunSelection::Next_car);
         t.op("Previous_car", &GunSelection::Previous_car);
         t.op("Buy_Car", &GunSelection::Buy_Car);
         t.rule([](const GunSelection& shop, eng::Validation& v) { coin_shop::check(shop, v); });)

void GunSelection::start() { coin_shop::open(*this, gun_keys); }
void GunSelection::Next_car() { coin_shop::browse(*this, gun_keys, +1); }
void GunSelection::Previous_car() { coin_shop::browse(*this, gun_keys, -1); }
void GunSelection::Buy_Car() { coin_shop::buy(*this, gun_keys); }
