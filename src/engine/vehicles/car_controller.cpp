/*
 * Drives a car from the keyboard by moving its transform directly, without forces. Each fixed step
 * reads the keys, eases the speed towards a target, turns the car, and then moves it along the new
 * heading.
 */
#include <algorithm>
#include <cmath>

#include "platform/input.hpp"
#include "platform/registration.hpp"
#include "platform/vehicles.hpp"
#include "platform/world.hpp"

namespace eng {

ENG_TYPE_AS(CarController, CarController,
            t.field("max_speed", &CarController::max_speed);
            t.field("max_reverse_speed", &CarController::max_reverse_speed);
            t.field("acceleration", &CarController::acceleration);
            t.field("braking", &CarController::braking);
            t.field("rolling_drag", &CarController::rolling_drag);
            t.field("steer_degrees_per_second", &CarController::steer_degrees_per_second);
            t.state("speed", &CarController::speed);
            t.rule([](const CarController& c, Validation& v) {
                if (c.max_speed <= 0 || c.max_reverse_speed < 0) v.fail("max_speed must be above 0, max_reverse_speed 0 or more");
                if (c.acceleration <= 0 || c.braking <= 0 || c.rolling_drag < 0) v.fail("acceleration and braking must be above 0");
            });)

namespace {
// Moves value towards target without passing it: 9.8 towards 10 with a step of 0.5 gives 10. The
// step must not be negative.
float approach(float value, float target, float step) {
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}
}  // namespace

void CarController::physics_step() {
    const float dt = world().fixed_delta_time();
    const bool throttle = input::key(world(), "w") || input::key(world(), "up");
    const bool reverse = input::key(world(), "s") || input::key(world(), "down");
    const float steer = (input::key(world(), "d") || input::key(world(), "right") ? 1.0f : 0.0f) -
                        (input::key(world(), "a") || input::key(world(), "left") ? 1.0f : 0.0f);

    // Pressing against the current roll uses the braking rate. Both keys together count as
    // neither, so only drag slows the car.
    if (throttle && !reverse)
        speed = approach(speed, max_speed, (speed < 0 ? braking : acceleration) * dt);
    else if (reverse && !throttle)
        speed = approach(speed, -max_reverse_speed, (speed > 0 ? braking : acceleration) * dt);
    else
        speed = approach(speed, 0, rolling_drag * dt);

    // A car turns only while it rolls, and turns the other way when it backs up.
    const float grip = std::clamp(speed / max_speed, -1.0f, 1.0f);
    // Grip scales the turn: at half of max_speed the car turns at half rate, and a negative speed
    // flips the direction.
    if (steer != 0 && grip != 0) transform().rotate({0, steer * steer_degrees_per_second * grip * dt, 0}, Space::world);
    if (speed != 0) transform().set_position(transform().position() + transform().forward() * (speed * dt));
}

}  // namespace eng
