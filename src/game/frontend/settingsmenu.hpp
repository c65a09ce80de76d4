#pragma once
#include "platform/behaviour.hpp"
#include "platform/ui.hpp"
#include "platform/user_settings.hpp"

// The settings panel: effects volume and fullscreen (the music slider is the menu's own), and
// the driving keys shown as they are bound. Every change is written to the player's settings
// file at once, so it holds at the next launch.
class settingsmenu : public eng::Behaviour {
public:
    eng::Ref<eng::Slider> effects_slider;
    eng::Ref<eng::Toggle> fullscreen_toggle;
    eng::Ref<eng::Text> keys_text;

    // Each time the panel opens, its widgets show the saved values.
    void on_enabled() override;

    void OnEffectsVolume();
    void OnFullscreen();

    // "Drive W A S D, pause Escape" from the bindings.
    static std::string describe_keys(const eng::UserSettings& settings);
};
