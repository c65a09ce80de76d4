// The route measures of the level report on small hand-made polylines.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app/route_geometry.hpp"

namespace {

using eng::vec3;

// A route driven as a list of pieces: a straight of `metres` (radius 0), or an arc of `radius`
// turning `degrees` (left positive), a point every 3 degrees, from heading +z at the origin.
struct Piece {
    float metres_or_radius;
    float degrees = 0;
};
std::vector<vec3> drive(const std::vector<Piece>& pieces) {
    std::vector<vec3> points{{0, 0, 0}};
    float heading = 0;  // radians from +z towards +x
    const float rad = std::numbers::pi_v<float> / 180;
    auto step = [&](float metres) {
        points.push_back(points.back() + metres * vec3{std::sin(heading), 0, std::cos(heading)});
    };
    for (const auto& p : pieces) {
        if (p.degrees == 0) {
            step(p.metres_or_radius);
            continue;
        }
        const float turn = 3 * rad * (p.degrees > 0 ? 1.0f : -1.0f);
        const float chord = 2 * p.metres_or_radius * std::sin(3 * rad / 2);
        for (int i = 0, n = static_cast<int>(std::abs(p.degrees) / 3 + 0.5f); i < n; ++i) {
            heading += turn / 2;  // a chord leaves along the mean of the headings at its ends
            step(chord);
            heading += turn / 2;
        }
    }
    return points;
}

TEST(RouteGeometry, BendsAreFoundWithTheirTurningAndRadius) {
    struct Case {
        const char* name;
        std::vector<vec3> points;
        std::vector<float> degrees;  // each bend, in order
        std::vector<float> radii;
    };
    const std::vector<Case> cases = {
        {"straight", {{0, 0, 0}, {0, 0, 50}, {0, 0, 100}}, {}, {}},
        {"straight with a climb gives no heading change", {{0, 0, 0}, {0, 5, 50}, {0, 5, 100}}, {}, {}},
        {"a square corner turned at one point", {{0, 0, 0}, {0, 0, 40}, {40, 0, 40}}, {90}, {0}},
        {"a quarter circle of 20 m", drive({{30}, {20, 90}, {30}}), {90}, {20}},
        {"a right-hand half circle of 60 m", drive({{30}, {60, -180}, {30}}), {180}, {60}},
        // A straight between two bends ends the first; so does a change of side without one.
        {"two left bends apart", drive({{30}, {30, 60}, {40}, {15, 45}, {30}}), {60, 45}, {30, 15}},
        // The inscribed line loses half a step of turning at the change of side.
        {"an S of 30 m then 45 m", drive({{30}, {30, 60}, {45, -90}, {30}}), {60, 90}, {30, 45}},
        {"a gentle sweep of 900 m is straight road", drive({{30}, {900, 21}, {30}}), {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto corners = app::route_corners(c.points);
        ASSERT_EQ(corners.size(), c.degrees.size());
        float total = 0;
        for (std::size_t i = 0; i < corners.size(); ++i) {
            EXPECT_NEAR(corners[i].degrees, c.degrees[i], 2);
            EXPECT_NEAR(corners[i].radius, c.radii[i], 0.04f * c.radii[i] + 1e-3f);
            total += c.degrees[i];
        }
        EXPECT_NEAR(app::total_turning(corners), total, 4);
    }
}

TEST(RouteGeometry, LengthCountsHeightAndRepeatedPointsAddNothing) {
    struct Case {
        std::vector<vec3> points;
        float length;
    };
    const std::vector<Case> cases = {
        {{}, 0},
        {{{1, 2, 3}}, 0},
        {{{0, 0, 0}, {30, 40, 0}}, 50},
        {{{0, 0, 0}, {0, 0, 10}, {0, 0, 10}, {10, 0, 10}}, 20},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(app::route_length(c.points), c.length);
}

TEST(RouteGeometry, GradeIsTheSteepestStretchOfAtLeastFiftyMetres) {
    struct Case {
        const char* name;
        std::vector<vec3> points;
        float grade;
    };
    const std::vector<Case> cases = {
        {"flat", {{0, 0, 0}, {0, 0, 200}}, 0},
        {"5 m up over 100 m", {{0, 0, 0}, {0, 5, 100}}, 0.05f},
        {"a descent counts as much as a climb", {{0, 8, 0}, {0, 0, 100}, {0, 0, 200}}, 0.08f},
        // A 2 m step over 10 m is 20% for a moment, but only 4% over the 50 m that matter.
        {"a short steep step", {{0, 0, 0}, {0, 0, 20}, {0, 2, 30}, {0, 2, 70}, {0, 2, 120}}, 0.04f},
        {"shorter than the stretch measured", {{0, 0, 0}, {0, 5, 40}}, 0},
        // Measured over ground distance, whichever way the route runs.
        {"a climb along a diagonal", {{0, 0, 0}, {60, 6, 80}}, 0.06f},
    };
    for (const auto& c : cases) EXPECT_NEAR(app::max_grade(c.points), c.grade, 1e-4f) << c.name;
    EXPECT_FLOAT_EQ(app::height_span({{0, 3, 0}, {5, -1, 0}, {9, 7, 0}}), 8);
    EXPECT_FLOAT_EQ(app::height_span({}), 0);
}

}  // namespace
