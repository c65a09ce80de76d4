#pragma once
#include "platform/behaviour.hpp"

// Sends the car's navigation agent, once, to the first object tagged "CarPos".
class move_navmesh : public eng::Behaviour {
public:
    eng::ObjectRef goal;
    void start() override;
};
