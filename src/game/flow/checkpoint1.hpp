#pragma once
#include "platform/behaviour.hpp"

// A trigger of a failure chain; passing the last one fails the level.
class checkpoint1 : public eng::Behaviour {
public:
    eng::ObjectRef NextCheckPoint;
    void trigger_enter(eng::Collider& other) override;
};
