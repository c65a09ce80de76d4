/*
 * Looks up the destination by tag on start and hands its position to the agent on the same object.
 */
#include "game/flow/move_navmesh.hpp"

#include "platform/log.hpp"
#include "platform/navigation.hpp"
#include "platform/registration.hpp"

ENG_TYPE(move_navmesh,
         t.state("goal", &move_navmesh::goal);
         t.rule([](const move_navmesh& m, eng::Validation& v) {
             if (!m.game_object().get_component<eng::NavMeshAgent>()) v.fail("needs a NavMeshAgent on its object");
         });)

void move_navmesh::start() {
    goal = eng::ObjectRef(world().find_with_tag("CarPos"));
    // Without a tagged object the agent gets no destination; the error names this object's path.
    if (!goal) {
        eng::Log::error("move_navmesh on \"" + game_object().path() + "\": no object tagged \"CarPos\" to drive to");
        return;
    }
    game_object().get_component<eng::NavMeshAgent>()->set_destination(goal->transform().position());
}
