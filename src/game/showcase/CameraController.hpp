#pragma once
#include "platform/behaviour.hpp"

// The showcase camera: orbits its target under the mouse, zooms with the wheel in proportion to
// the distance, and stops or resumes following the mouse on a right click.
class CameraController : public eng::Behaviour {
public:
    static constexpr float min_pitch = -10;
    static constexpr float max_pitch = 90;

    eng::ObjectRef target;
    int speedX = 5;
    int speedY = 3;
    int zoomRate = 2;
    float maxViewDistance = 1;
    float minViewDistance = 25;
    float offset = 0;
    float x = 0;
    float y = 0;
    float distance = 0;
    float disereDistance = 0;
    float corectDistance = 0;
    bool canRotate = true;

    void late_frame() override;
};
