#pragma once
#include "platform/behaviour.hpp"
#include "platform/world.hpp"

// A simpler spawn trigger: a car tagged "Player" entering it brings in its own enemy at its
// first child, once.
class ins_enemy1 : public eng::Behaviour {
public:
    eng::TemplateRef Enemy_Genrator;
    void trigger_enter(eng::Collider& other) override;
};
