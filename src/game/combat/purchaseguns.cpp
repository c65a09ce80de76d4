/*
 * Makes one gun model on the player's car visible. At start the saved choice is checked against
 * the size of guns, every model is switched off, and the chosen one is switched on.
 */
#include "game/combat/purchaseguns.hpp"

#include "game/state/prefs_keys.hpp"
#include "game/state/stored_index.hpp"
#include "platform/log.hpp"
#include "platform/registration.hpp"
#include "platform/store.hpp"

ENG_TYPE(purchaseguns,
         t.field("guns", &purchaseguns::guns);
         t.state("gunIndex", &purchaseguns::gunIndex);
         t.rule([](const purchaseguns& p, eng::Validation& v) {
             if (p.guns.empty()) v.fail("guns needs one gun model per gun of the shop");
             for (std::size_t i = 0; i < p.guns.size(); ++i)
                 if (!p.guns[i]) v.fail("guns/" + std::to_string(i) + " is not set");
         });)

void purchaseguns::start() { ShowGunsForPlayer(); }

void purchaseguns::ShowGunsForPlayer() {
    // An empty list gives index -1, which the last step skips.
    eng::Log::info("Guns For Player");
    // A stored value the shop could not have written shows the first gun, which everyone owns.
    gunIndex = guns.empty() ? -1 : saved_choice(world().store(), keys::Selected_gun, guns.size(), 0, 0);
    // Switching all off first leaves one model showing, even if several were active.
    for (auto& gun : guns)
        if (gun) gun->set_active(false);
    if (gunIndex >= 0 && guns[static_cast<std::size_t>(gunIndex)]) guns[static_cast<std::size_t>(gunIndex)]->set_active(true);
}
