#pragma once
#include "platform/behaviour.hpp"

// Spins its object about its own x axis, a fixed angle per rendered frame.
class rotate : public eng::Behaviour {
public:
    static constexpr float degrees_per_frame = 10.0f;
    void frame() override;
};
