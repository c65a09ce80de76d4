/*
 * Reads the stored gun choice at start and leaves at most one entry of guns switched on. gunIndex
 * keeps the number as stored, while a clamped copy picks the model.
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
    eng::Log::info("Guns For Player");
    gunIndex = world().store().get_int(keys::Selected_gun);
    // All go off first, so a later call with another choice does not leave the previous gun
    // showing. Unset entries are skipped.
    for (auto& gun : guns)
        if (gun) gun->set_active(false);
    // A stored index the car has no gun for shows the nearest one rather than none.
    int shown = clamp_stored_index(gunIndex, guns.size(), "Selected_gun");
    if (shown >= 0 && guns[static_cast<std::size_t>(shown)]) guns[static_cast<std::size_t>(shown)]->set_active(true);
}
