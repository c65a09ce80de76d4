#include "game/frontend/GunSelection.hpp"

#include "game/frontend/coin_shop.hpp"
#include "platform/registration.hpp"

namespace {
const coin_shop::Keys gun_keys{&keys::unlock_gun, keys::Selected_gun, "gun"};
}

ENG_TYPE(GunSelection,
         coin_shop::register_fields(t);
         t.rule([](const GunSelection& shop, eng::Validation& v) { coin_shop::check(shop, v); });)

void GunSelection::start() { coin_shop::open(*this, gun_keys); }
void GunSelection::Next_car() { coin_shop::browse(*this, gun_keys, +1); }
void GunSelection::Previous_car() { coin_shop::browse(*this, gun_keys, -1); }
void GunSelection::Buy_Car() { coin_shop::buy(*this, gun_keys); }
