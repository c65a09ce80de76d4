#pragma once
#include "platform/behaviour.hpp"

// A trigger of a checkpoint chain; passing the last one completes the level.
class checkpoint : public eng::Behaviour {
public:
    eng::ObjectRef NextCheckPoint;
    void trigger_enter(eng::Collider& other) override;
};
