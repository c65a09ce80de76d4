/*
 * Creates the saved car once, when the scene starts, at this object's own position and rotation,
 * and keeps the new object in spawned. The saved number is checked against player_cars before it
 * is used as an index.
 */
#include "game/flow/SelectedCarSpawner.hpp"

#include <string>

#include "game/state/prefs_keys.hpp"
#include "game/state/stored_index.hpp"
#include "platform/registration.hpp"
#include "platform/store.hpp"
#include "platform/validation.hpp"

ENG_TYPE(SelectedCarSpawner,
         t.field("player_cars", &SelectedCarSpawner::player_cars);
         t.state("spawned", &SelectedCarSpawner::spawned);
         t.rule([](const SelectedCarSpawner& s, eng::Validation& v) {
             if (s.player_cars.empty()) v.fail("player_cars needs at least one car");
             for (std::size_t i = 0; i < s.player_cars.size(); ++i)
                 if (!s.player_cars[i]) v.fail("player_cars/" + std::to_string(i) + " is not set");
         });)

void SelectedCarSpawner::start() {
    // A saved choice out of range, or of the wrong type, drives the first car rather than none.
    const int car = saved_choice(world().store(), keys::Selected_Car, player_cars.size(), 0, 0);
    // Covers the empty list, where no index is in range: no car is created and spawned stays
    // unset.
    if (car < 0 || static_cast<std::size_t>(car) >= player_cars.size()) return;
    spawned = world().instantiate(*player_cars[static_cast<std::size_t>(car)], transform().position(), transform().rotation());
}
