#pragma once
#include "platform/behaviour.hpp"

// Switches another object on every time it is itself switched on.
class onguns : public eng::Behaviour {
public:
    eng::ObjectRef obj_new;

    void on_enabled() override;
};
