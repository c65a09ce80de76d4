/*
 * Registers the camera's lens and depth fields, with the limits a perspective projection needs.
 */
#include "platform/registration.hpp"
#include "platform/visuals.hpp"

namespace eng {

ENG_TYPE_AS(Camera, Camera,
    t.field("field_of_view", &Camera::field_of_view);
    t.field("depth", &Camera::depth);
    t.field("near_clip", &Camera::near_clip);
    t.field("far_clip", &Camera::far_clip);
    t.rule([](const Camera& c, Validation& v) {
        // Both ends are excluded: at 180 degrees the tangent of the half angle has no finite
        // value.
        if (c.field_of_view <= 0 || c.field_of_view >= 180) v.fail("field_of_view must lie between 0 and 180 degrees");
        if (c.near_clip <= 0) v.fail("near_clip must be greater than 0");
        if (c.far_clip <= c.near_clip) v.fail("far_clip must be greater than near_clip");
    }););

}  // namespace eng
