/*
 * Gives the shared coin shop the gun keys and registers it.
 */
#include "game/frontend/GunSelection.hpp"

#include "game/state/prefs_keys.hpp"
#include "platform/registration.hpp"

ENG_TYPE(GunSelection, t.base<CoinShop>();)

GunSelection::GunSelection() : CoinShop({&keys::unlock_gun, keys::Selected_gun, "gun"}) {}
