#pragma once
#include "platform/behaviour.hpp"
#include "platform/ui.hpp"

// Opens the main menu 3 s after launch, filling its loading bar meanwhile so the wait never
// looks like a hang.
class splash : public eng::Behaviour {
public:
    static constexpr float delay_seconds = 3.0f;
    static constexpr int main_menu_index = 1;

    eng::Ref<eng::Image> loading_bar;  // filled from 0 to 1 over the delay; may be unset

    void start() override;
    void frame() override;
    void wait();

private:
    float started_at_ = 0;
};
