#pragma once
#include "platform/behaviour.hpp"

// Turns its object slowly about its own vertical axis while switched on.
class camrotate : public eng::Behaviour {
public:
    static constexpr float degrees_per_frame = 0.2f;
    bool rotatetrue = true;
    void frame() override;
};
