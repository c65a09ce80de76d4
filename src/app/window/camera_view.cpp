/*
 * Turns a camera's position, rotation and lens settings into view and projection matrices, with a
 * ready-made view aimed at the origin.
 */
#include "app/window/camera_view.hpp"

#include <glm/gtc/matrix_transform.hpp>

namespace app::window {

ViewSetup default_view() {
    ViewSetup view;
    view.rotation = eng::math::look_rotation(-view.position);
    return view;
}

glm::mat4 view_matrix(vec3 position, quat rotation) {
    vec3 right = rotation * eng::math::right;
    vec3 up = rotation * eng::math::up;
    vec3 forward = rotation * eng::math::forward;
    glm::mat4 view(1);
    // Rows of the rotation are the camera's axes; forward maps to -z.
    for (int column = 0; column < 3; ++column) {
        view[column][0] = right[column];
        view[column][1] = up[column];
        view[column][2] = -forward[column];
    }
    // The translation moves the camera to the origin. An unrotated camera at z = -12 gets
    // view[3][2] = -12, so the world origin lies 12 units ahead, down -z.
    view[3][0] = -glm::dot(right, position);
    view[3][1] = -glm::dot(up, position);
    view[3][2] = glm::dot(forward, position);
    return view;
}

glm::mat4 projection_matrix(const ViewSetup& view, int width, int height) {
    // Raising both sizes to 1 avoids dividing by zero.
    float aspect = static_cast<float>(glm::max(width, 1)) / static_cast<float>(glm::max(height, 1));
    return glm::perspective(glm::radians(view.field_of_view), aspect, view.near_clip, view.far_clip);
}

}  // namespace app::window
