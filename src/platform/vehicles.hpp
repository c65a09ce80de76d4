#pragma once
// Cars and their cameras. A car (`CarController`) is a raycast vehicle on its object's dynamic
// Rigidbody: four sprung wheels that cast rays at the ground, an engine, brakes, a handbrake and
// steering that eases in and out. It is driven only through its `DriveInput`, read once per
// physics step; the keyboard, a gamepad, the on-screen driving buttons and the AI are drivers that
// write that input and never move a car themselves.
#include <array>
#include <string>
#include <vector>

#include "platform/audio.hpp"
#include "platform/drawn_pose.hpp"
#include "platform/object.hpp"

namespace eng {

// What every driver writes and the car reads each physics step. Values outside their ranges are
// clamped by the car.
struct DriveInput {
    float steer = 0;         // -1 full left .. 1 full right
    float throttle = 0;      // 0..1
    float brake = 0;         // 0..1; held at a standstill it backs the car up
    bool handbrake = false;  // locks the rear wheels and loosens their grip
};

class CarController;
class NavMeshAgent;

// How a car drives, measured on a flat straight road: what a shop's stat bars stand for.
struct CarFigures {
    float top_speed_kmh = 0;          // at full throttle, once the speed has stopped growing
    float zero_to_100_seconds = 0;    // from a standstill at full throttle; 0 if it never gets there
    float braking_metres = 0;         // full brake from 100 km/h (from its top speed, if slower) to a stop
    float turning_circle_metres = 0;  // across the circle it drives on full lock at 50 km/h
};

namespace vehicles {
// The car that a driver on `object` drives: on the object itself or its nearest ancestor.
CarController* car_of(const GameObject& object);

// Drives `car` through the runs of CarFigures in its own world, one after another from its
// respawn point, on the flat road there (at least 3 km ahead and 60 m to each side clear).
// It drives through the car's input and puts the car back at its respawn point at rest.
CarFigures measure(CarController& car);

// Test-drives a stand-in of the car whose root object is `car`: its body, the colliders that
// make its shape and its CarController's tuning, on a road of its own in a private world, so a
// scene check can ask how a template drives. Figures are kept by tuning: asking again is free.
CarFigures test_drive(const GameObject& car);
}  // namespace vehicles

class CarController final : public Component {
public:
    // Written by drivers; the car clamps it and reads it once per physics step.
    DriveInput input;

    // ---- scene-editor tuning ----
    float engine_force = 9000;         // newtons at the driven (rear) wheels from a standstill
    float reverse_force = 5000;
    float max_speed = 42;              // metres per second forward, where the engine runs out
    float max_reverse_speed = 9;
    float brake_force = 120;           // per wheel, in Bullet's impulse units
    float handbrake_force = 300;       // per rear wheel
    float rolling_brake = 10;          // per wheel when no pedal is pressed
    float max_steer_degrees = 32;      // at a standstill
    float high_speed_steer_degrees = 9;  // at max_speed: fast cars turn gently
    float steer_degrees_per_second = 120;   // towards the driver's steer
    float steer_return_degrees_per_second = 180;  // back to straight when the driver lets go
    float wheel_radius = 0.4f;
    float suspension_rest_length = 0.35f;
    float suspension_stiffness = 40;
    float suspension_damping = 4.4f;   // while extending
    float suspension_compression = 3.3f;
    float wheel_friction = 2.2f;
    float handbrake_rear_friction = 0.9f;
    float roll_influence = 0.08f;      // how much side forces tip the car: low keeps it upright
    float downforce = 2.5f;            // newtons per (metre per second) squared, for grip at speed
    vec3 wheel_base{0.85f, 0.45f, 1.35f};  // x: half track, y: axle mount height, z: half wheelbase
    // Wheel visuals in the order front left, front right, rear left, rear right (may be empty).
    std::vector<ObjectRef> wheels;
    // Seconds off the drivable ground (no wheel on a walkable collider, or below fall_height)
    // before the car is put back at its respawn point.
    float reset_after_seconds = 2;
    float fall_height = -20;
    // Knocks from other moving bodies (cars, pushed crates) shove and spin the car about its up
    // axis, but may lift it no faster than this and tip it (roll or pitch) no faster than that,
    // so a ramming never throws cars into the air or over onto their roofs.
    float knock_lift_speed = 1.0f;              // metres per second upwards
    float knock_tilt_degrees_per_second = 30;
    // Seconds on its side or roof (tipped more than 60 degrees) before the car is put back on its
    // wheels where it lies, facing its heading; 0 leaves it lying.
    float upright_after_seconds = 1.5f;

    // ---- state, read by the game, the camera and the state dump ----
    float speed = 0;             // metres per second along the car's forward axis (negative backing up)
    float speed_kmh = 0;         // |speed| in km/h, as a speedometer shows it
    float steer_degrees = 0;     // current front wheel angle, positive to the right
    std::array<float, 4> wheel_spin_degrees{};  // each wheel's roll about its axle, 0..360
    int wheels_on_ground = 0;
    int wheels_on_road = 0;      // on a walkable collider
    float off_road_seconds = 0;
    int resets = 0;
    float overturned_seconds = 0;
    int rightings = 0;          // times the car was put back on its wheels
    int knocks_softened = 0;    // physics steps in which a knock's lift or tilt was cut
    vec3 respawn_position{0};
    quat respawn_rotation{1, 0, 0, 0};
    bool has_respawn_point = false;

    // The car will come back here, facing along its current heading, when it leaves the road.
    void set_respawn_point(vec3 position, quat rotation);
    // Remembers where the car is now as its respawn point.
    void remember_respawn_here();
    // Puts the car at its respawn point at rest.
    void reset_to_respawn();
    // Puts the car upright at rest where it is, a little above its place, keeping its heading.
    void right_in_place();

    void on_enabled() override;
    void on_disabled() override;
    void start() override;
    void physics_step() override;
    void frame() override;

    ~CarController() override;
    struct Vehicle;

private:
    void release_vehicle();
    bool ensure_vehicle();
    void place_at_rest(vec3 position, quat rotation);
    // Called inside the physics step, after the solver: cuts what knocks added to lift and tilt.
    void soften_knocks(float dt);
    Vehicle* vehicle_ = nullptr;
    std::array<float, 4> rolled_{};  // Bullet's roll of each wheel when last drawn
};

// Keyboard driving: the player's "accelerate", "brake" (and reverse), "steer_left" and
// "steer_right" keys from the settings' key bindings (w, s, a, d where there are none), and
// always the arrows beside them; "space" is the handbrake. It writes the input of the car on its object or an
// ancestor, or of `car` when that is set; while no key is held it leaves the input to other
// drivers.
class KeyboardDriver : public Component {
public:
    ObjectRef car;
    void physics_step() override;

private:
    bool was_driving_ = false;
};

// A gamepad's left stick steers, the right trigger accelerates, the left trigger brakes and
// the south face button is the handbrake (the input axes "Gamepad LeftX", "Gamepad RightTrigger",
// "Gamepad LeftTrigger" and the key "gamepad a", fed by the window's game controller events).
class GamepadDriver : public Component {
public:
    ObjectRef car;
    float dead_zone = 0.15f;
    void physics_step() override;

private:
    bool was_driving_ = false;
};

// Touch-style driving buttons of the on-screen panel: left, right, accelerate and brake, each a
// UI widget that counts as held while a pointer (or a scenario's `hold`) presses it. Without
// `car` set, it drives the first object tagged `car_tag`.
class TouchDriveButtons : public Component {
public:
    ObjectRef car;
    std::string car_tag;
    ObjectRef left, right, accelerate, brake;
    void physics_step() override;

private:
    bool was_driving_ = false;
};

// The AI driver: drives the car on its object along the path of the NavMeshAgent beside it
// (set `moves_object` false on the agent), through the car's input like any player. It heads
// for the agent's next corner, leaning on the crowd's steering to pass other agents, slows for
// turns and for the end of the path, stops there, and backs out when it is stuck against
// something.
class NavCarDriver : public Component {
public:
    float cruise_speed = 14;      // metres per second on open road
    float corner_speed = 6;       // through a hairpin
    float arrive_distance = 3;    // stops within this of the destination
    float steer_gain = 2.5f;      // full lock at 1/gain radians off course
    // Stuck (pressing on but not moving) this long: back up for `reverse_seconds`.
    float stuck_seconds = 1.5f;
    float reverse_seconds = 1.2f;

    // State.
    bool arrived = false;
    float stuck_timer = 0;
    float reversing_timer = 0;

    void physics_step() override;

private:
    // Found once and kept while they live: a hundred cars would otherwise search their
    // components for them on every step.
    Ref<CarController> car_;
    Ref<NavMeshAgent> agent_;
};

// The sound of a car, on the car's object or a child of it: a looping engine note whose pitch
// climbs with the car's speed (towards `top_pitch` at its max_speed) and rises by
// `throttle_pitch` more under full throttle, and a tyre skid that plays while the car slides
// sideways on its wheels or drags its locked rear wheels with the handbrake. It plays through
// two audio sources of the scene data (clip, roll-off and distance are theirs; it sets their
// pitch and volume); either may be left empty.
class EngineSound : public Component {
public:
    Ref<AudioSource> engine;
    Ref<AudioSource> skid;
    float volume = 0.8f;             // the engine note at full throttle or full speed
    float idle_volume = 0.45f;       // the engine note at rest off the throttle
    float idle_pitch = 0.7f;         // at rest, off the throttle
    float top_pitch = 1.8f;          // at the car's max_speed, off the throttle
    float throttle_pitch = 0.3f;     // added at full throttle
    float pitch_rate = 2.0f;         // how fast the note moves towards its pitch, per second
    float skid_slip_speed = 3.0f;    // metres per second sideways at which the tyres squeal
    float skid_cornering = 18.0f;    // metres per second squared of turn (speed times turn rate) likewise
    float handbrake_skid_speed = 4.0f;  // metres per second the car must go for the handbrake to skid
    float skid_full_speed = 10.0f;   // metres per second of sliding at which the skid is loudest
    float skid_volume = 0.7f;

    // ---- state, shown in the state dump ----
    float pitch = 0;                 // the engine note's pitch now
    float slip_speed = 0;            // metres per second the car slides sideways
    float cornering = 0;             // metres per second squared the car's turn pulls it sideways
    bool skidding = false;

    // The pitch the note heads for at this speed (either way, metres per second) and throttle.
    float target_pitch(float speed, float throttle) const;

    void on_enabled() override;
    void start() override;
    void physics_step() override;
    void frame() override;

private:
    // Follows the car every frame, or settles at once when the car appears.
    void follow(bool at_once);
    vec3 last_heading_{0};
};

// The car camera of a level. Modes, switched in turn by "next_mode" (and the key "c"): 0 chase,
// 1 far chase, 2 hood, 3 top. `mode_switches` counts the switches; the mode is that count modulo
// the number of modes, so setting it to 0 brings the chase view back. The followed target is any
// transform; without one it follows the first object tagged `target_tag`. The view is pulled in
// front of any solid between the target and the camera, so it never sinks into a wall.
class CarCamera : public Component {
public:
    static constexpr int mode_count = 4;
    // The key that steps through the modes (chase, far chase, bonnet, top).
    static constexpr const char* mode_key = "c";

    ObjectRef target;
    std::string target_tag;
    int mode_switches = 0;
    float distance = 8;
    float height = 3.2f;
    float far_distance = 15;
    float far_height = 6;
    float top_height = 28;
    float follow_rate = 6;     // how quickly the view closes the gap, per second (0 = rigid)
    float wall_margin = 0.4f;  // metres kept between the view and a solid in the way
    // A heavy blow shakes the view: `shake` metres of jitter that die away at `shake_decay`
    // metres per second of real time.
    float shake = 0;
    float shake_decay = 2.5f;

    int mode() const;
    void next_mode();
    // Adds to the shake (a blow on a shaking view shakes it harder, up to 1 m).
    void add_shake(float metres);
    void follow(Transform& transform);
    void follow(GameObject& object) { follow(object.transform()); }

    void late_frame() override;
    void on_disabled() override;

private:
    struct Followed;
    struct View {
        vec3 at, look;
    };
    View place(const Followed& followed, vec3 from, float blend) const;
    bool placed_ = false;
    vec3 shake_offset_{0};  // what the last frame added, taken off before the view follows on
    DrawnTrail trail_;  // where the view is drawn, after the car's drawn pose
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
    void on_disabled() override;

private:
    DrawnTrail trail_;  // where the view is drawn, after the target's drawn pose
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
