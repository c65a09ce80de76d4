#pragma once
#include <string>

#include "game/showcase/BaseAnimController.hpp"

// A showcase character with an axe: the base's buttons and its own.
class Axe : public BaseAnimController {
public:
    std::string _atack_1;

protected:
    void BaseButtons() override;
};
