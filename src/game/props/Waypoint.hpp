#pragma once
#include "platform/behaviour.hpp"

// A marker that hides its own renderer during play.
class Waypoint : public eng::Behaviour {
public:
    void start() override;
};
