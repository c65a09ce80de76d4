// The player's drivers: keyboard, gamepad and the on-screen driving buttons. Each writes the
// car's input while its player uses it, and lets go (zeroes the input once) when they stop, so
// several of them can sit on one car without fighting.
#include <algorithm>
#include <cmath>

#include "platform/input.hpp"
#include "platform/registration.hpp"
#include "platform/ui.hpp"
#include "platform/user_settings.hpp"
#include "platform/vehicles.hpp"
#include "platform/world.hpp"

namespace eng {

ENG_TYPE_AS(KeyboardDriver, KeyboardDriver, t.field("car", &KeyboardDriver::car);)
ENG_TYPE_AS(GamepadDriver, GamepadDriver,
            t.field("car", &GamepadDriver::car);
            t.field("dead_zone", &GamepadDriver::dead_zone);
            t.rule([](const GamepadDriver& d, Validation& v) {
                // 1 is excluded because the stick shaping divides by 1 - dead_zone.
                if (d.dead_zone < 0 || d.dead_zone >= 1) v.fail("dead_zone must be in 0..1");
            });)
ENG_TYPE_AS(TouchDriveButtons, TouchDriveButtons,
            t.field("car", &TouchDriveButtons::car);
            t.field("car_tag", &TouchDriveButtons::car_tag);
            t.field("left", &TouchDriveButtons::left);
            t.field("right", &TouchDriveButtons::right);
            t.field("accelerate", &TouchDriveButtons::accelerate);
            t.field("brake", &TouchDriveButtons::brake);
            t.rule([](const TouchDriveButtons& d, Validation& v) {
                // Unset references are accepted, since button_held() reads them as not pressed.
                for (const ObjectRef* b : {&d.left, &d.right, &d.accelerate, &d.brake})
                    if (*b && !(*b)->get_component<Button>()) v.fail("left, right, accelerate and brake must be objects with a Button");
            });)

namespace {

// An explicit car must carry the controller itself, and a miss gives null with no further search.
// Only the unset case searches from this object up through its parents.
CarController* driven_car(const ObjectRef& car, const GameObject& self) {
    if (car) return car->get_component<CarController>();
    return vehicles::car_of(self);
}

// Writes `wanted` while the player drives; the one step after they stop, it clears the input.
void drive(CarController* car, const DriveInput& wanted, bool driving, bool& was_driving) {
    // Without a car, was_driving keeps its value, so a release that happens meanwhile is still
    // cleared once a car is there again.
    if (!car) return;
    if (driving)
        car->input = wanted;
    else if (was_driving)
        car->input = DriveInput{};
    was_driving = driving;
}

bool button_held(const ObjectRef& object) {
    // A button hidden while pressed counts as released, so the car does not keep driving after its
    // controls disappear.
    if (!object || !object->active_in_hierarchy()) return false;
    const auto* b = object->get_component<Button>();
    return b && b->held && b->clickable();
}

}  // namespace

void KeyboardDriver::physics_step() {
    const World& w = world();
    // The player's own keys from the settings file, where there is one; the arrows always work.
    const auto* player = w.service<UserSettings>();
    // Falls back to the default when there is no settings service or when the action has an empty
    // key.
    auto bound = [player](const char* action, const char* fallback) {
        std::string key = player ? player->key_for(action) : std::string();
        return key.empty() ? std::string(fallback) : key;
    };
    auto held = [&w](const std::string& a, const char* b) { return input::key(w, a) || input::key(w, b); };
    DriveInput in;
    in.throttle = held(bound("accelerate", "w"), "up") ? 1.0f : 0.0f;
    in.brake = held(bound("brake", "s"), "down") ? 1.0f : 0.0f;
    // Left and right together cancel to 0, and with nothing else pressed that counts as not
    // driving.
    in.steer = (held(bound("steer_right", "d"), "right") ? 1.0f : 0.0f) - (held(bound("steer_left", "a"), "left") ? 1.0f : 0.0f);
    in.handbrake = input::key(w, "space");
    const bool driving = in.throttle > 0 || in.brake > 0 || in.steer != 0 || in.handbrake;
    drive(driven_car(car, game_object()), in, driving, was_driving_);
}

void GamepadDriver::physics_step() {
    const World& w = world();
    // Rescales what lies beyond the dead zone so that the response starts at 0 instead of jumping:
    // with a dead zone of 0.2, 0.6 gives 0.5, 1 stays 1, and copysign restores the side.
    auto shaped = [this](float v) {
        const float magnitude = std::fabs(v);
        // Written as a negated comparison so that NaN also ends up as 0.
        if (!(magnitude > dead_zone)) return 0.0f;
        return std::copysign((magnitude - dead_zone) / (1 - dead_zone), v);
    };
    DriveInput in;
    in.steer = shaped(input::axis(w, "Gamepad LeftX"));
    in.throttle = shaped(input::axis(w, "Gamepad RightTrigger"));
    in.brake = shaped(input::axis(w, "Gamepad LeftTrigger"));
    in.handbrake = input::key(w, "gamepad a");
    const bool driving = in.throttle > 0 || in.brake > 0 || in.steer != 0 || in.handbrake;
    drive(driven_car(car, game_object()), in, driving, was_driving_);
}

void TouchDriveButtons::physics_step() {
    CarController* target = nullptr;
    // A set car must hold the controller itself, while a tagged object may be a child of the car,
    // because car_of() climbs the parents. If neither gives a car, drive() does nothing.
    if (car) {
        target = car->get_component<CarController>();
    } else if (!car_tag.empty()) {
        if (GameObject* tagged = world().find_with_tag(car_tag)) target = vehicles::car_of(*tagged);
    }
    DriveInput in;
    in.throttle = button_held(accelerate) ? 1.0f : 0.0f;
    in.brake = button_held(brake) ? 1.0f : 0.0f;
    in.steer = (button_held(right) ? 1.0f : 0.0f) - (button_held(left) ? 1.0f : 0.0f);
    const bool driving = in.throttle > 0 || in.brake > 0 || in.steer != 0;
    drive(target, in, driving, was_driving_);
}

}  // namespace eng
