#pragma once
#include "platform/behaviour.hpp"

// The in-level buttons beside the driving controls: enemy view, companion view, back to the
// player's own car, slow motion.
class ViewButtons : public eng::Behaviour {
public:
    bool slowmo = true;  // true: the next press slows the game down

    static constexpr float slow_motion_scale = 0.5f;

    void cameraon_Enemy();
    void cameraon_team();
    void cameraon_player();
    void Slowmo_cam();
};
