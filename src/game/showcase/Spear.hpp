#pragma once
#include <string>

#include "game/showcase/BaseAnimController.hpp"

// A showcase character with a spear: the base's buttons and its own.
class Spear : public BaseAnimController {
public:
    std::string _threaten;

protected:
    void BaseButtons() override;
};
