#pragma once
// The vehicle camera of the menus: while enabled it keeps the camera on a car, slowly orbiting
// it; while disabled it leaves the camera where it is.
#include "platform/object.hpp"

namespace eng {

class VehicleCameraController : public Component {
public:
    ObjectRef target;            // the car to look at; the camera stays put without one
    float distance = 6.0f;       // metres from the car, on the ground plane
    float height = 2.0f;         // metres above the car
    float orbit_degrees_per_second = 12.0f;
    float orbit_angle = 0.0f;    // degrees around the car's up axis, from behind it

    void late_frame() override;
};

}  // namespace eng
