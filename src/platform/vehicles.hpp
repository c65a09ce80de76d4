#pragma once
// Cars and their cameras: keyboard driving of a car, the chase camera of a level and the slowly
// orbiting vehicle camera of the menus.
#include <string>

#include "platform/object.hpp"

namespace eng {

// Arcade driving from the keyboard ("w"/"up" to accelerate, "s"/"down" to brake and reverse,
// "a"/"left" and "d"/"right" to steer). It moves its object's transform in the physics step, so a
// kinematic body follows and the car's colliders enter trigger volumes on the way.
class CarController : public Component {
public:
    float max_speed = 25;           // metres per second forward
    float max_reverse_speed = 8;    // metres per second backward
    float acceleration = 12;        // metres per second per second
    float braking = 30;
    float rolling_drag = 4;         // slowing when no pedal is pressed
    float steer_degrees_per_second = 90;  // at full speed; steering scales with speed
    float speed = 0;                // signed: negative while reversing

    void physics_step() override;
};

// Follows a target from behind and above, looking at it. The target is set in scene data, or
// found as the first active object with `target_tag` while none is set.
class ChaseCamera : public Component {
public:
    ObjectRef target;
    std::string target_tag;
    float distance = 10;
    float height = 4;
    float follow_rate = 6;  // how quickly it closes the gap, per second (0 = fixed to the target)

    void late_frame() override;
};

// The vehicle camera of the menus: while enabled it keeps the camera on a car, slowly orbiting
// it; while disabled it leaves the camera where it is.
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
