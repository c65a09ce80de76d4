/*
 * Gives the agent on its own object the position the goal has at start; a goal that moves later
 * isn't followed. Both references are used untested because the rule requires them.
 */
#include "game/flow/move_navmesh1.hpp"

#include "platform/navigation.hpp"
#include "platform/registration.hpp"

ENG_TYPE(move_navmesh1,
         t.field("goal", &move_navmesh1::goal);
         t.rule([](const move_navmesh1& m, eng::Validation& v) {
             if (!m.goal) v.fail("goal must name the destination object");
             if (!m.game_object().get_component<eng::NavMeshAgent>()) v.fail("needs a NavMeshAgent on its object");
         });)

void move_navmesh1::start() {
    game_object().get_component<eng::NavMeshAgent>()->set_destination(goal->transform().position());
}
