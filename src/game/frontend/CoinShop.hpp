#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio.hpp"
#include "platform/behaviour.hpp"
#include "platform/ui.hpp"

// The coin shops' one design, shared by the car shop and the gun shop: browsing a row of items,
// the stat bars and price of the item on show, and buying it with the saved coin balance. Each
// shop passes its own keys: the owned flag of an item and the key of the chosen item. The names
// are the scenes' own (an item is a "car" in either shop).
class CoinShop : public eng::Behaviour {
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

    // Move one item along the row; past either end nothing happens.
    void Next_car();
    void Previous_car();
    void Buy_Car();

  protected:
    struct Keys {
        std::string (*owned)(int index);
        std::string_view chosen;
        const char* item;  // "car" or "gun", for log lines
    };
    explicit CoinShop(const Keys& keys) : keys_(keys) {}

  private:
    bool owned(int index) const;
    void show_notice(const char* notice);
    void browse(int step);

    Keys keys_;
};
