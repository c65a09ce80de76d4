#pragma once
#include "platform/behaviour.hpp"
#include "platform/ui.hpp"

// An on-screen count-down of game time that keeps going below zero.
class SimpleTimer : public eng::Behaviour {
public:
    float timeLeft = 300;
    eng::Ref<eng::Text> text;
    void frame() override;
    // "time Left:" and the value in its shortest round-trip form ("299.98334", "-0.5").
    static std::string caption(float seconds_left);
};
