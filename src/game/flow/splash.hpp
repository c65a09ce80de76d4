#pragma once
#include "platform/behaviour.hpp"

// Opens the main menu 3 s after launch.
class splash : public eng::Behaviour {
public:
    static constexpr float delay_seconds = 3.0f;
    static constexpr int main_menu_index = 1;

    void start() override;
    void wait();
};
