#include "app/route_geometry.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace app {

namespace {

float ground_distance(eng::vec3 a, eng::vec3 b) { return std::hypot(b.x - a.x, b.z - a.z); }

// Signed heading change at vertex i (left positive), in radians; 0 where a segment has no
// ground length (a vertical step gives no heading).
float turn_at(const std::vector<eng::vec3>& p, std::size_t i) {
    const eng::vec2 in{p[i].x - p[i - 1].x, p[i].z - p[i - 1].z};
    const eng::vec2 out{p[i + 1].x - p[i].x, p[i + 1].z - p[i].z};
    if (glm::length(in) < 1e-4f || glm::length(out) < 1e-4f) return 0;
    return std::atan2(in.x * out.y - in.y * out.x, glm::dot(in, out));
}

// How sharply a vertex turns, as a radius: over its shorter segment, so where a bend leaves a
// long straight the straight does not dilute it.
float turn_radius(const std::vector<eng::vec3>& p, std::size_t i, float turn) {
    const float shorter = std::min(ground_distance(p[i - 1], p[i]), ground_distance(p[i], p[i + 1]));
    return turn == 0 ? INFINITY : shorter / std::abs(turn);
}

// A segment between two turning vertices that is much longer than its neighbours is a straight
// between two bends, not part of one curve (a road's line is sampled evenly through a bend).
bool straight_between_bends(const std::vector<eng::vec3>& p, std::size_t i) {
    const float segment = ground_distance(p[i - 1], p[i]);
    const float neighbour = std::min(ground_distance(p[i - 2], p[i - 1]), ground_distance(p[i], p[i + 1]));
    return segment > 4 * neighbour;
}

RouteCorner finished(float radians, float arc) {
    const float angle = std::abs(radians);
    return {angle * 180 / std::numbers::pi_v<float>, arc, angle > 0 ? arc / angle : 0};
}

}  // namespace

float route_length(const std::vector<eng::vec3>& points) {
    float total = 0;
    for (std::size_t i = 1; i < points.size(); ++i) total += glm::distance(points[i - 1], points[i]);
    return total;
}

std::vector<RouteCorner> route_corners(const std::vector<eng::vec3>& points, float straight_radius) {
    std::vector<RouteCorner> corners;
    float turning = 0, arc = 0;
    auto close_bend = [&] {
        if (turning != 0) corners.push_back(finished(turning, arc));
        turning = arc = 0;
    };
    // A bend's arc is the route from its first turning vertex to its last: a single sharp vertex
    // has none, and its radius is 0.
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        const float turn = turn_at(points, i);
        const bool straight = turn_radius(points, i, turn) > straight_radius;
        if (straight || (turning != 0 && ((turn > 0) != (turning > 0) || straight_between_bends(points, i))))
            close_bend();
        if (straight) continue;
        if (turning != 0) arc += ground_distance(points[i - 1], points[i]);
        turning += turn;
    }
    close_bend();
    return corners;
}

float total_turning(const std::vector<RouteCorner>& corners) {
    float total = 0;
    for (const auto& c : corners) total += c.degrees;
    return total;
}

float max_grade(const std::vector<eng::vec3>& points, float window) {
    std::vector<float> along(points.size(), 0);
    for (std::size_t i = 1; i < points.size(); ++i) along[i] = along[i - 1] + ground_distance(points[i - 1], points[i]);
    float steepest = 0;
    std::size_t j = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        j = std::max(j, i + 1);
        while (j < points.size() && along[j] - along[i] < window) ++j;
        if (j == points.size()) break;
        steepest = std::max(steepest, std::abs(points[j].y - points[i].y) / (along[j] - along[i]));
    }
    return steepest;
}

float height_span(const std::vector<eng::vec3>& points) {
    if (points.empty()) return 0;
    auto [low, high] = std::minmax_element(points.begin(), points.end(),
                                           [](eng::vec3 a, eng::vec3 b) { return a.y < b.y; });
    return high->y - low->y;
}

}  // namespace app
