/*
 * Puts an object on a road at a distance along it, shifted sideways and up from the centre line
 * and turned to face along the road. apply() does the placing, and the rule registered with the
 * fields refuses data that does not fit the road.
 */
#include <fmt/format.h>

#include <cmath>

#include "engine/roads/road_curve.hpp"
#include "platform/log.hpp"
#include "platform/math.hpp"
#include "platform/registration.hpp"

namespace eng {

void RoadPlacement::apply() {
    if (!road || !road->curve()) {
        Log::error(fmt::format("\"{}\" is not placed: its road is missing or refused", game_object().path()));
        return;
    }
    const RoadFrame f = road->frame_at(distance);
    vec3 along = f.tangent;
    if (!follow_slope) along.y = 0;
    // Offsets run level across the road, whatever its bank, so a row of props stays upright.
    vec3 across = glm::cross(vec3(0, 1, 0), along);
    // A vertical or zero `along` leaves a cross product near zero, which normalize would turn into
    // NaN, so the frame's own right stands in.
    across = glm::length(across) > 1e-6f ? glm::normalize(across) : f.right;
    // Height tilts with the slope: a tangent of (0, 0.6, 0.8) gives across (1, 0, 0) and lift (0,
    // 0.8, -0.6).
    const vec3 lift = follow_slope ? glm::normalize(glm::cross(along, across)) : vec3(0, 1, 0);
    // Multiplied on the right, the yaw turns the object about its own up axis.
    const quat facing = math::look_rotation(along) * math::angle_axis(yaw, vec3(0, 1, 0));
    transform().set_position_and_rotation(f.point + across * offset + lift * height, facing);
}

ENG_TYPE_AS(RoadPlacement, RoadPlacement,
    t.field("road", &RoadPlacement::road);
    t.field("distance", &RoadPlacement::distance);
    t.field("offset", &RoadPlacement::offset);
    t.field("height", &RoadPlacement::height);
    t.field("yaw", &RoadPlacement::yaw);
    t.field("follow_slope", &RoadPlacement::follow_slope);
    t.rule([](const RoadPlacement& p, Validation& v) {
        for (auto [name, value] : {std::pair{"distance", p.distance}, {"offset", p.offset}, {"height", p.height}, {"yaw", p.yaw}})
            if (!std::isfinite(value)) v.fail(fmt::format("{} must be a finite number", name));
        if (!p.road) {
            v.fail("road is not set: a placement names the Road it stands on");
            return;
        }
        const RoadCurve* curve = p.road->curve();
        if (!curve) return;  // the road's own rule names its problem
        // NaN fails both comparisons, so it is reported only once, above.
        if (p.distance < 0 || p.distance > curve->length())
            v.fail(fmt::format("distance {} lies past the end of road \"{}\", which is {:.1f} m long", p.distance,
                               p.road->game_object().path(), curve->length()));
    }););

}  // namespace eng
