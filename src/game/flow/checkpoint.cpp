#include "game/flow/checkpoint.hpp"

#include "game/flow/GamePlayController.hpp"
#include "game/flow/checkpoint_chain.hpp"
#include "platform/registration.hpp"

ENG_TYPE(checkpoint,
         t.field("NextCheckPoint", &checkpoint::NextCheckPoint);
         t.rule([](const checkpoint& c, eng::Validation& v) { check_chain(c, v); });)

void checkpoint::trigger_enter(eng::Collider& other) {
    pass_checkpoint(*this, NextCheckPoint, other, &GamePlayController::Level_complete);
}
