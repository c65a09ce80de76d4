#pragma once
#include "platform/behaviour.hpp"

// Sends the car's navigation agent, once, to its scene-given goal.
class move_navmesh1 : public eng::Behaviour {
public:
    eng::ObjectRef goal;
    void start() override;
};
