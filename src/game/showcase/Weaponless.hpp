#pragma once
#include <string>

#include "game/showcase/BaseAnimController.hpp"

// A showcase character without a weapon: the base's buttons and its own.
class Weaponless : public BaseAnimController {
public:
    std::string _lookInStumik;
    std::string _walk;

protected:
    void BaseButtons() override;
};
