#pragma once
#include <vector>

#include "platform/audio.hpp"
#include "platform/behaviour.hpp"
#include "platform/ui.hpp"

// The main menu: opens the unlocked level buttons, records the player's choices for the
// gameplay scenes and starts them.
class mainmenucontroller : public eng::Behaviour {
public:
    static eng::Ref<mainmenucontroller> instance;
    static int mode_env;
    static int select_weather;
    // The level a won level's Next points the menu at (its index in the saved group), or -1:
    // the menu opens on that group's pop-up with the level marked, and takes the value.
    static int next_level;
    // How many environment variants the mode choice can name (the scenes' Envs arrays hold them).
    static constexpr std::size_t mode_count = 4;
    static constexpr int lock_overlay_child = 1;
    static constexpr float free_mode_delay = 2.0f;

    std::vector<eng::ObjectRef> Enviroments;
    eng::ObjectRef cam;
    eng::ObjectRef rootcam;
    eng::ObjectRef Modes;
    eng::ObjectRef Carsfooter;
    int environmentvalue = 0;
    eng::ObjectRef loading;
    eng::Ref<eng::AudioSource> source;
    eng::ClipRef clip;
    eng::ClipRef lockedsound;
    std::vector<eng::Ref<eng::Button>> levels1;
    std::vector<eng::Ref<eng::Button>> levels2;
    std::vector<eng::Ref<eng::Button>> levels3;
    std::vector<eng::Ref<eng::Button>> levels4;
    eng::Ref<eng::Text> totalcoins;
    eng::Ref<eng::AudioSource> bg_sound;
    eng::Ref<eng::Slider> sound_slider;

    void start() override;

    void Unlock_levels1();
    void Select_env(eng::ObjectRef envs);
    void Selected_level1(int number);
    void Selec_scene(std::string scenes);
    void OnSelectEnvironmentValue(int n);
    void OnSelectEnvironment_mode2(int n);
    void selectweather(int a);
    void OnModeSelectClick();
    void Onbackgarageclick();
    void RateUs();
    void MoreGames();
    void Yes_exit();
    void LoadFreeMode();
    void wait_play();
    void sound_vol();

private:
    void open_group(const std::vector<eng::Ref<eng::Button>>& buttons, std::string_view key);
    void play_click();
    // The balance that the shops spend, shown whenever the menu opens.
    void show_coins();
    void switch_vehicle_view(bool vehicle_camera_on);
    void open_setting_address(std::string_view setting_key);
};
