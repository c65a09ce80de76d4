#pragma once
#include <string>

#include "game/showcase/BaseAnimController.hpp"

// A showcase character with a sword and a shield: the base's buttons and its own.
class Sword_Shield : public BaseAnimController {
public:
    std::string _atack_1;
    std::string _atack_2;
    std::string _threaten;
    std::string _gd_1;

protected:
    void BaseButtons() override;
};
