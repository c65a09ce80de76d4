#pragma once
#include <string>

#include "game/showcase/BaseAnimController.hpp"

// A showcase character with a spear and a shield: the base's buttons and its own.
class Spear_Shield : public BaseAnimController {
public:
    std::string _threaten;

protected:
    void BaseButtons() override;
};
