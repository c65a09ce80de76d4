#pragma once
#include <set>

#include "platform/behaviour.hpp"
#include "platform/physics.hpp"
#include "platform/reflect.hpp"

class GamePlayController;

// What a chain trigger does when a collider enters it: only the player car counts; the trigger
// opens the next one of its chain, or ends the level with `at_end` when it is the last, and
// retires itself so it fires once.
void pass_checkpoint(eng::Behaviour& trigger, const eng::ObjectRef& next, eng::Collider& other,
                     void (GamePlayController::*at_end)());

// A chain trigger needs a trigger collider, and its chain must not loop back on itself.
template <class Trigger>
void check_chain(const Trigger& trigger, eng::Validation& v) {
    auto* collider = trigger.game_object().template get_component<eng::Collider>();
    if (!collider || !collider->is_trigger) v.fail("needs a collider marked is_trigger on its object");
    std::set<const eng::GameObject*> seen{&trigger.game_object()};
    for (const eng::GameObject* o = trigger.NextCheckPoint.get(); o;) {
        if (!seen.insert(o).second) {
            v.fail("its NextCheckPoint chain loops back to a trigger already in it");
            return;
        }
        auto* next = o->template get_component<Trigger>();
        o = next ? next->NextCheckPoint.get() : nullptr;
    }
}
