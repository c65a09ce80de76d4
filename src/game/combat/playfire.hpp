#pragma once
#include "platform/behaviour.hpp"
#include "platform/weapons.hpp"

// Holds, for the scene data, the weapon the player's car carries.
class playfire : public eng::Behaviour {
public:
    eng::Ref<eng::WeaponLauncher> weapon;
};
