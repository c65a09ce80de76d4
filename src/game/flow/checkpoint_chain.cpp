#include "game/flow/checkpoint_chain.hpp"

#include "game/flow/GamePlayController.hpp"
#include "platform/vehicles.hpp"

void pass_checkpoint(eng::Behaviour& trigger, const eng::ObjectRef& next, eng::Collider& other,
                     void (GamePlayController::*at_end)()) {
    if (!other.game_object().compare_tag("player")) return;
    // A car that leaves the road later comes back here, not to the start of the level.
    if (auto* car = eng::vehicles::car_of(other.game_object())) car->remember_respawn_here();
    if (next)
        next->set_active(true);
    else
        ((*GamePlayController::gm).*at_end)();
    trigger.game_object().set_active(false);
}
