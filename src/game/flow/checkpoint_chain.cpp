#include "game/flow/checkpoint_chain.hpp"

#include "game/flow/GamePlayController.hpp"

void pass_checkpoint(eng::Behaviour& trigger, const eng::ObjectRef& next, eng::Collider& other,
                     void (GamePlayController::*at_end)()) {
    if (!other.game_object().compare_tag("player")) return;
    if (next)
        next->set_active(true);
    else
        ((*GamePlayController::gm).*at_end)();
    trigger.game_object().set_active(false);
}
