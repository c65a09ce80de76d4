#pragma once
#include "platform/behaviour.hpp"
#include "platform/math.hpp"
#include "platform/object.hpp"

// A driver for benchmarks and playthrough tests that plays a level as a player would: it drives
// the player's car only through the car's drive input (the navigation-path car driver does the
// steering), heading for the level's open checkpoint, or, with none open, for the nearest enemy
// so the turrets engage. It never moves a car or calls the level by hand. It lives on a
// keep-alive object and takes up each new level's car by itself.
class Autopilot : public eng::Behaviour {
public:
    float retarget_seconds = 0.5f;  // how often a moving target is looked up again
    float moved_enough = 4;         // metres a target moves before the path is planned again

    // State, for the dump.
    eng::ObjectRef car;
    eng::ObjectRef target;
    int replans = 0;

    void frame() override;

private:
    // The open checkpoint of the running level, else the nearest enemy.
    eng::GameObject* choose_target(const eng::vec3& from) const;
    void take_over(eng::GameObject& new_car);
    float since_retarget_ = 0;
    eng::vec3 planned_to_{0};
};
