#pragma once
#include <vector>

#include "platform/audio.hpp"
#include "platform/behaviour.hpp"
#include "platform/ui.hpp"
#include "platform/visuals.hpp"

// The coin car shop: browse the player cars, see their stats and prices, buy them with coins,
// choose the car that the next level spawns, and recolour the car on show from a palette.
class Selectcar : public eng::Behaviour {
public:
    std::vector<eng::ObjectRef> Cars;
    int number_cars = 0;
    eng::Ref<eng::Image> speed;
    eng::Ref<eng::Image> handling;
    eng::Ref<eng::Image> breaked;
    eng::Ref<eng::Text> total_coins;
    eng::Ref<eng::Text> buy_coins;
    std::vector<int> car_coins;
    int count = 0;
    std::vector<float> speed_value;
    std::vector<float> handling_value;
    std::vector<float> breaked_value;
    eng::Ref<eng::AudioSource> sound_manager;
    eng::ClipRef equid;
    eng::ClipRef nogerms;
    eng::ObjectRef Buy_button;
    eng::ObjectRef Next_buuton;
    // Says so when a purchase was refused by the store; empty otherwise.
    eng::Ref<eng::Text> save_notice;
    std::vector<eng::Ref<eng::MeshRenderer>> carss;
    std::vector<eng::Color> selected_color;
    // The last palette choice of this run; never saved, and no longer shown after a reload.
    static int color_selected_number;
    static bool yes_color;

    void start() override;

    void Next_car();
    void Previous_car();
    void Buy_Car();
    void color_selected(int color_number);
    void quit_color_panel();
};
