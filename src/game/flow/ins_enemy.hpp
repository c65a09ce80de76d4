#pragma once
#include "platform/behaviour.hpp"

// Road trigger that spawns enemies and companions in rotation. For now only the rotating spawn
// index that the level controller and the main menu reset exists.
class ins_enemy : public eng::Behaviour {
public:
    static int randomno;
};
