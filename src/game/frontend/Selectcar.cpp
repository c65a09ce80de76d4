/*
 * Sets up the shared coin shop with the car keys and adds recolouring of the car on show. The
 * palette choice lives in static fields, while the paint goes straight onto the renderer at the
 * shop's current position.
 */
#include "game/frontend/Selectcar.hpp"

#include "game/state/prefs_keys.hpp"
#include "game/state/stored_index.hpp"
#include "platform/class_state.hpp"
#include "platform/registration.hpp"

namespace {
// color_selected indexes carss with the shop's position in Cars, so the two lists must match one
// to one.
void rule_palette(const Selectcar& shop, eng::Validation& v) {
    if (shop.carss.size() != shop.Cars.size())
        v.fail("carss needs one renderer per car (" + std::to_string(shop.Cars.size()) + "), has " +
               std::to_string(shop.carss.size()));
    for (std::size_t i = 0; i < shop.carss.size(); ++i)
        if (!shop.carss[i]) v.fail("carss/" + std::to_string(i) + " is not set");
    if (shop.selected_color.empty()) v.fail("selected_color needs at least one colour");
}
}  // namespace

int Selectcar::color_selected_number = 0;
bool Selectcar::yes_color = false;
ENG_CLASS_STATE(Selectcar, {
    Selectcar::color_selected_number = 0;
    Selectcar::yes_color = false;
});

ENG_TYPE(Selectcar,
         t.base<CoinShop>();
         t.field("carss", &Selectcar::carss);
         t.field("selected_color", &Selectcar::selected_color);
         t.op("color_selected", &Selectcar::color_selected);
         t.op("quit_color_panel", &Selectcar::quit_color_panel);
         t.rule(rule_palette);)

Selectcar::Selectcar() : CoinShop({&keys::unlock_car, keys::Selected_Car, "car"}) {}

// The number is recorded as given, before clamping, so the static fields change even when no
// colour can be applied and the method returns early.
void Selectcar::color_selected(int color_number) {
    yes_color = true;
    color_selected_number = color_number;
    int colour = clamp_stored_index(color_number, selected_color.size(), "palette colour");
    if (colour < 0) return;
    // The renderer gets its own material here, so cars that share the paint keep theirs.
    carss[static_cast<std::size_t>(number_cars)]->set_color(selected_color[static_cast<std::size_t>(colour)]);
}

void Selectcar::quit_color_panel() {}
