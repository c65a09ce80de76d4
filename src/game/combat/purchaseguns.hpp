#pragma once
#include <vector>

#include "platform/behaviour.hpp"

// Shows on the player's car the one gun chosen in the coin gun shop.
class purchaseguns : public eng::Behaviour {
public:
    std::vector<eng::ObjectRef> guns;
    int gunIndex = 0;

    void start() override;
    void ShowGunsForPlayer();
};
