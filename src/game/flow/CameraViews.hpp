#pragma once
#include "platform/behaviour.hpp"

// Beside the car camera: points it at the enemies, or at the companion cars (tagged "Team"),
// one after another from the last found down to the first.
class CameraViews : public eng::Behaviour {
public:
    int count = 0;
    int count1 = 0;

    void Enemy_cam();
    void team_cam();
};
