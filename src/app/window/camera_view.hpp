#pragma once
// The view and projection of a camera in the engine's frame (y up, z forward, x right) for
// the GPU's (looking down -z): the camera's forward goes into the screen, right stays right.
#include "app/window/window_math.hpp"

namespace app::window {

struct ViewSetup {
    vec3 position{0, 6, -12};
    quat rotation{1, 0, 0, 0};
    float field_of_view = 60;  // vertical, degrees
    float near_clip = 0.3f;
    float far_clip = 1000;
};

// Where the view stands when the scene has no camera: behind and above the origin, looking at it.
ViewSetup default_view();

glm::mat4 view_matrix(vec3 position, quat rotation);
glm::mat4 projection_matrix(const ViewSetup& view, int width, int height);

}  // namespace app::window
