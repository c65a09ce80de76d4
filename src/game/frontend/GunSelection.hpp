#pragma once
#include "game/frontend/CoinShop.hpp"

// The coin gun shop: browse the guns, see their stats and prices, buy them with coins and choose
// the gun that the player's car carries.
class GunSelection : public CoinShop {
public:
    GunSelection();
};
