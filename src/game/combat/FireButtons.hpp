#pragma once
#include <string>

#include "platform/behaviour.hpp"
#include "platform/object.hpp"

// The level's fire and rocket buttons. The level controller spawns the player's car after the
// scene is built, so a button cannot name the car's guns in scene data: each press finds the car
// by its tag.
class FireButtons : public eng::Behaviour {
public:
    std::string car_tag = "player";
    // The fire button: while a pointer holds it, the car's guns keep their fire request raised,
    // and they drop it the moment it lets go.
    eng::ObjectRef fire;

    // Raises the fire request of every gun on the car (a tap; automatic guns drop it again by
    // their own target-lost wait).
    void Fire_Down();
    // Drops the fire request of every gun on the car.
    void Fire_Up();
    // Launches one rocket from the weapon that the car's playfire names.
    void Launch_Rocket();

    void physics_step() override;

private:
    bool was_held_ = false;
    eng::GameObject* car() const;
};
