#pragma once
#include "platform/behaviour.hpp"

// Asks the analytics service, once per scene load, to check and repair what it needs, and logs
// the answer at error level. Nothing waits for the answer.
class FirebaseInitial : public eng::Behaviour {
public:
    void start() override;
};
