#pragma once
#include <string>

#include "platform/behaviour.hpp"

// Beside the car camera: points it at the enemies, or at the companion cars (tagged "Team"),
// one after another from the last found down to the first, and back at the player's own car on
// request (button or key) or by itself once the viewed car is gone.
class CameraViews : public eng::Behaviour {
public:
    int count = 0;
    int count1 = 0;

    // The key that brings the view back to the player's car from any other view.
    static constexpr const char* own_car_key = "v";
    // Followed when the camera's scene data names no target tag of its own.
    static constexpr const char* player_tag = "player";

    void Enemy_cam();
    void team_cam();
    // Follows the player's car again; the enemy and team positions are kept, so the next
    // press of those buttons goes on from where it was.
    void player_cam();

    void frame() override;

    // The tag of the cars being viewed ("Enemy", "Team"), or empty on the player's own car.
    std::string viewed_tag;
};
