#pragma once
#include <vector>

#include "platform/behaviour.hpp"

// A trigger of a checkpoint chain; passing the last one completes the level.
class checkpoint : public eng::Behaviour {
public:
    eng::ObjectRef NextCheckPoint;
    void trigger_enter(eng::Collider& other) override;
    void on_enabled() override;
    void on_disabled() override;

    // The enabled checkpoints of `world` on active objects, in creation order. The autopilot
    // asks every frame; a search of every object's components would cost more than its driving.
    static std::vector<checkpoint*> enabled_in(const eng::World& world);
};
