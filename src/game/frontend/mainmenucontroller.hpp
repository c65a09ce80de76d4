#pragma once
#include <vector>

#include "platform/behaviour.hpp"
#include "platform/ui.hpp"

// The main menu: opens the unlocked level buttons, records the player's choices for the
// gameplay scenes and starts them.
class mainmenucontroller : public eng::Behaviour {
public:
    static eng::Ref<mainmenucontroller> instance;
    static int mode_env;
    static int select_weather;
    // How many environment variants the mode choice can name (the scenes' Envs arrays hold them).
    static constexpr std::size_t mode_count = 4;
};
