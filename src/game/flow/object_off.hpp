#pragma once
#include "platform/behaviour.hpp"

// A short-lived effect: each time it is enabled, its object switches itself off 1 s later.
class object_off : public eng::Behaviour {
public:
    static constexpr float lifetime = 1.0f;
    void on_enabled() override;

private:
    eng::Sequence switch_off();
};
