#pragma once
#include "platform/behaviour.hpp"
#include "platform/world.hpp"

// Sits on an enemy: when the enemy goes, a replacement takes its place while the kill objective
// still needs at least two more kills.
class institaed_object : public eng::Behaviour {
public:
    eng::TemplateRef respwan_obj;
    eng::ObjectRef playerobject;  // not used
    void on_disabled() override;
};
