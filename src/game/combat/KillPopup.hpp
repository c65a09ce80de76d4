#pragma once
#include <string>

#include "platform/behaviour.hpp"
#include "platform/ui.hpp"
#include "platform/world.hpp"

// The HUD's answer to a kill: a short line that pops up over the road and fades, and a flash of
// the kill counter, so a player sees that the enemy they were shooting is gone.
class KillPopup : public eng::Behaviour {
public:
    eng::Ref<eng::Text> label;    // shown while the pop-up is up; its object is switched on and off
    eng::Ref<eng::Text> counter;  // flashes in `flash_color`; optional
    std::string message = "ENEMY DESTROYED";
    float show_seconds = 1.4f;
    eng::Color flash_color{1, 0.85f, 0.2f, 1};
    int kills_shown = 0;
    float age = 0;

    void start() override;
    void on_enabled() override;
    void on_disabled() override;
    void frame() override;

    void show();
    // Every enabled pop-up of the world shows the kill.
    static void announce(eng::World& world);

private:
    void frame_look();
    int base_font_size_ = 0;
    eng::Color counter_color_{1, 1, 1, 1};
    eng::Color label_color_{1, 1, 1, 1};
    int kills_in_show_ = 0;  // kills that came while one pop-up was up
};
