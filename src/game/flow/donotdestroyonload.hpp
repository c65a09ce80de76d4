#pragma once
#include "platform/behaviour.hpp"

// Keeps its object alive across scene loads; a copy arriving with a later scene removes itself.
class donotdestroyonload : public eng::Behaviour {
public:
    static eng::Ref<donotdestroyonload> d;

    void on_created() override;
};
