/*
 * Registers a chain trigger whose entry goes to the shared pass_checkpoint(), with fail_at_gate as
 * the call made when NextCheckPoint is unset.
 */
#include "game/flow/checkpoint1.hpp"

#include "game/flow/GamePlayController.hpp"
#include "game/flow/checkpoint_chain.hpp"
#include "platform/registration.hpp"

ENG_TYPE(checkpoint1,
         t.field("NextCheckPoint", &checkpoint1::NextCheckPoint);
         t.rule([](const checkpoint1& c, eng::Validation& v) { check_chain(c, v); });)

void checkpoint1::trigger_enter(eng::Collider& other) {
    pass_checkpoint(*this, NextCheckPoint, other, &GamePlayController::fail_at_gate);
}
