#pragma once
#include <vector>

#include "platform/behaviour.hpp"
#include "platform/world.hpp"

// Brings the player's chosen car ("Selected_Car") into a scene that sets itself up, such as the
// free-driving playground, at this object's position and rotation, so the car there is the one
// the player bought, with its turrets, guns and damage receiver.
class SelectedCarSpawner : public eng::Behaviour {
public:
    // Indexed like the level controller's player_cars and the car shop's rows.
    std::vector<eng::TemplateRef> player_cars;
    eng::ObjectRef spawned;

    void start() override;
};
