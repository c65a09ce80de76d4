/*
 * Moves the player along a chain of triggers and completes the level at its end, while a per-world
 * list keeps track of the enabled checkpoints. The enable and disable hooks maintain that list,
 * and enabled_in filters and sorts its own copy of it.
 */
#include "game/flow/checkpoint.hpp"

#include <algorithm>

#include "game/flow/GamePlayController.hpp"
#include "game/flow/checkpoint_chain.hpp"
#include "platform/enabled_list.hpp"
#include "platform/registration.hpp"
#include "platform/world.hpp"

ENG_TYPE(checkpoint,
         t.field("NextCheckPoint", &checkpoint::NextCheckPoint);
         t.rule([](const checkpoint& c, eng::Validation& v) { check_chain(c, v); });)

void checkpoint::trigger_enter(eng::Collider& other) {
    // Level_complete runs only when NextCheckPoint is unset; otherwise the next trigger is opened.
    pass_checkpoint(*this, NextCheckPoint, other, &GamePlayController::Level_complete);
}

void checkpoint::on_enabled() { eng::EnabledList<checkpoint>::add(*this); }

void checkpoint::on_disabled() { eng::EnabledList<checkpoint>::remove(*this); }

std::vector<checkpoint*> checkpoint::enabled_in(const eng::World& world) {
    std::vector<checkpoint*> out;
    for (checkpoint* c : eng::EnabledList<checkpoint>::of(world))
        if (c->is_active_and_enabled()) out.push_back(c);
    // Enable order differs from creation order when a chain opens its next gate.
    std::stable_sort(out.begin(), out.end(), [](const checkpoint* a, const checkpoint* b) {
        return a->game_object().serial() < b->game_object().serial();
    });
    return out;
}
