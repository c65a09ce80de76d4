#pragma once
#include <vector>

#include "platform/audio.hpp"
#include "platform/behaviour.hpp"
#include "platform/ui.hpp"

// The coin gun shop: browse the guns, see their stats and prices, buy them with coins and choose
// the gun that the player's car carries.
class GunSelection : public eng::Behaviour {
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

    void start() override;

    void Next_car();
    void Previous_car();
    void Buy_Car();
};
