/*
 * Passes button presses on to the scene's CameraViews and switches slow motion. The view is looked
 * up at each press, so in a scene without a CameraViews those buttons do nothing.
 */
#include "game/flow/ViewButtons.hpp"

#include "game/flow/CameraViews.hpp"
#include "platform/registration.hpp"

ENG_TYPE(ViewButtons,
         t.field("slowmo", &ViewButtons::slowmo);
         t.op("cameraon_Enemy", &ViewButtons::cameraon_Enemy);
         t.op("cameraon_team", &ViewButtons::cameraon_team);
         t.op("cameraon_player", &ViewButtons::cameraon_player);
         t.op("Slowmo_cam", &ViewButtons::Slowmo_cam);)

void ViewButtons::cameraon_Enemy() {
    if (auto* views = world().find_object_of_type<CameraViews>()) views->Enemy_cam();
}

void ViewButtons::cameraon_team() {
    if (auto* views = world().find_object_of_type<CameraViews>()) views->team_cam();
}

void ViewButtons::Slowmo_cam() {
    // Starting from true, the first press sets 0.5, the second 1, the third 0.5 again.
    if (slowmo) {
        world().set_time_scale(slow_motion_scale);
        slowmo = false;
    } else {
        world().set_time_scale(1);
        slowmo = true;
    }
}

void ViewButtons::cameraon_player() {
    if (auto* views = world().find_object_of_type<CameraViews>()) views->player_cam();
}
