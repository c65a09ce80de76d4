// Geometry the baker cannot rasterise is refused with a logged reason, never a crash.
#include <gtest/gtest.h>

#include <limits>

#include "engine/nav/nav_baker.hpp"
#include "engine/nav/nav_system.hpp"
#include "nav/nav_test_support.hpp"
#include "platform/log.hpp"

namespace {

// Two triangles that share a diagonal, both wound so that their normals point up (+y). An infinite
// or NaN `half` goes straight into the corners.
eng::NavGeometry square(float half, float y = 0) {
    eng::NavGeometry g;
    g.add_triangles({{-half, y, -half}, {half, y, half}, {half, y, -half}, {-half, y, -half}, {-half, y, half}, {half, y, half}});
    return g;
}

TEST(NavBakeLimits, RefusesGeometryItCannotRasterise) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* label;
        eng::NavGeometry geometry;
        std::string error;  // start of the error; empty when the bake must work
    };
    eng::NavGeometry tall = square(10);
    // Adds one triangle that rises 5,000,000 units above a ground only 20 units wide, so the
    // height alone is what gets refused.
    tall.add_triangles({{0, 0, 0}, {1, 5e6f, 0}, {0, 5e6f, 1}});
    const Case cases[] = {
        {"ordinary ground", square(10), ""},
        {"scaled to 1e8", square(1e8f), "the walkable geometry spans"},
        {"infinite corner", square(inf), "the walkable geometry holds a value that is not a finite number"},
        {"not a number", square(nan), "the walkable geometry holds a value that is not a finite number"},
        {"tall enough to overflow the height cells", tall, "the walkable geometry spans"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto result = eng::NavBaker::bake(c.geometry, eng::NavBakeSettings{});
        if (c.error.empty()) {
            EXPECT_TRUE(result.error.empty()) << result.error;
            EXPECT_GT(result.polygons, 0);
        } else {
            // rfind from position 0 matches only at the start, which leaves the rest of the
            // message, such as its figures, free to change.
            EXPECT_EQ(result.error.rfind(c.error, 0), 0u) << result.error;
            // A refused bake must hand back no tile data along with its error.
            EXPECT_TRUE(result.tile.empty());
        }
    }
}

TEST(NavBakeLimits, AHugeSurfaceInAWorldIsALoggedErrorAndNoMesh) {
    eng::World world;
    // The surface itself measures one unit; it becomes huge through the object's scale, so the
    // limit has to apply to world-space geometry.
    nav_test::add_ground(world, {1, 1, 1}).transform().set_local_scale({1e8f, 1e8f, 1e8f});
    auto& nav = eng::NavSystem::ensure(world);
    // Started before rebuild() so that it catches the error logged there.
    eng::LogCapture log;
    EXPECT_FALSE(nav.rebuild());
    EXPECT_FALSE(nav.has_navmesh());
    EXPECT_TRUE(log.contains("the walkable geometry spans")) << ::testing::PrintToString(log.lines().size());
}

}  // namespace
