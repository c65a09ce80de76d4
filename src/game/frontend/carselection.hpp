#pragma once
#include <vector>

#include "platform/audio.hpp"
#include "platform/behaviour.hpp"
#include "platform/ui.hpp"

// The garage: six gem-priced cars shown one at a time, each locked, unlocked or equipped; the
// watch-video gems, the music and control settings, the outside addresses and the way back.
class carselection : public eng::Behaviour {
public:
    // The car1 to car6 flags, the saved garage keys and the per-car lists must all cover this
    // count, so they change with it.
    static constexpr int car_count = 6;
    // "carsselect" before any car was equipped.
    static constexpr int none_equipped = 20;
    // This and equip_button are positions in carepuipandbuybutton.
    static constexpr int buy_button = 0;
    static constexpr int equip_button = 1;
    // This and unlocked_marker are child positions under each carunlocklockbutton entry.
    static constexpr int locked_marker = 0;
    static constexpr int unlocked_marker = 1;
    static constexpr int video_gems = 100;
    static constexpr int opening_gems = 10000;
    static constexpr float back_delay = 1.5f;

    int animvalue = 0;
    eng::ClipRef carunlocked;
    eng::ClipRef notenoughgems;
    eng::ClipRef buttonsound;
    eng::ClipRef carequipedsound;
    eng::Ref<eng::AudioSource> musicsource;
    std::vector<eng::ObjectRef> Cars;
    std::vector<int> CarPrices;
    eng::Ref<eng::Text> gemstext;
    int Gemsvalue = 0;
    int showcarvalue = 0;
    eng::ObjectRef loading;
    std::vector<eng::ObjectRef> carepuipandbuybutton;
    std::vector<eng::ObjectRef> carunlocklockbutton;
    // Says so when a purchase or the video gems were refused by the store; empty otherwise.
    eng::Ref<eng::Text> save_notice;
    int musicvalue = 0;
    int controlvalue = 0;
    int equipvalue = 0;
    // 1 means owned; flag_of reaches them by index.
    int car1 = 0, car2 = 0, car3 = 0, car4 = 0, car5 = 0, car6 = 0;

    void start() override;

    void OnEquipCar();
    void OnBuyClick();
    void onselectcar(int carvalue);
    void onbackclick();
    void openmainmenu();
    void OnChangemusic(int n);
    void OnChangeControl(int n);
    void Savesetting();
    void Onwatchvideogemsclick();
    void OnMoreapps();
    void Onrateus();
    void Onprivacypolicydialogclick();

private:
    int* flag_of(int car);
    eng::GameObject& marker(int car, int which) const;
    void set_equip_caption(const char* caption);
    void show_buy_button(bool buy);
    void play(const eng::ClipRef& clip);
    void show_gems();
    void show_notice(const char* notice);
    int read_equipped(int missing);
    void open_setting_address(const char* setting_key);
};
