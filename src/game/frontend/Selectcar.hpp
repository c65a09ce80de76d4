#pragma once
#include <vector>

#include "game/frontend/CoinShop.hpp"
#include "platform/visuals.hpp"

// The coin car shop: browse the player cars, see their stats and prices, buy them with coins,
// choose the car that the next level spawns, and recolour the car on show from a palette.
class Selectcar : public CoinShop {
public:
    Selectcar();

    std::vector<eng::Ref<eng::MeshRenderer>> carss;
    std::vector<eng::Color> selected_color;
    // The last palette choice of this run; never saved, and no longer shown after a reload.
    static int color_selected_number;
    static bool yes_color;

    void color_selected(int color_number);
    void quit_color_panel();
};
