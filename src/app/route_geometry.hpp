#pragma once
// Measures of a level's route as a polyline: its length, how far its heading turns in the ground
// plane, its bends and their radii, and how steeply it climbs.
#include <vector>

#include "platform/math.hpp"

namespace app {

// A run of vertices that turn the same way: `degrees` of heading change over `arc_length`
// metres of route (from its first turning vertex to its last), so `radius` = arc_length / angle;
// 0 for a corner turned at a single point.
struct RouteCorner {
    float degrees = 0;
    float arc_length = 0;
    float radius = 0;
};

// Length of the polyline, heights included.
float route_length(const std::vector<eng::vec3>& points);
// The bends of the polyline in the ground plane (x, z). A vertex that turns more gently than a
// curve of `straight_radius` metres is straight road and ends a bend; so does a change of side.
std::vector<RouteCorner> route_corners(const std::vector<eng::vec3>& points, float straight_radius = 500);
// Sum of every bend's turning, in degrees.
float total_turning(const std::vector<RouteCorner>& corners);
// The steepest climb or descent, rise over ground distance, over any stretch of at least
// `window` metres of ground distance; 0 for a route shorter than that.
float max_grade(const std::vector<eng::vec3>& points, float window = 50);
// Highest minus lowest height of the points.
float height_span(const std::vector<eng::vec3>& points);

}  // namespace app
