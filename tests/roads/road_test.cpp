/*
 * Checks roads made from control points, from the bare curve up to level files. One group builds
 * roads in a world with Bullet and compares what rays strike and paths cross with heights worked
 * out by hand or the road's own frames. Another sets the curve's nearest-point search against a
 * plain scan. The last writes scene JSON to a folder and runs it through JsonSceneSource, for
 * error messages and for a real load. Order matters: a road's fields are filled before its
 * creation batch closes, transforms are synced before a ray, and the navigation mesh is rebuilt
 * before a path is sought.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "data/scene_fixture.hpp"
#include "engine/data/json_scene_source.hpp"
#include "engine/nav/nav_system.hpp"
#include "engine/physics/bullet_physics.hpp"
#include "engine/roads/road_curve.hpp"
#include "platform/log.hpp"
#include "platform/physics.hpp"
#include "platform/roads.hpp"
#include "platform/world.hpp"

namespace {

using eng::Road;
using eng::RoadPoint;
using eng::vec3;
using ::testing::HasSubstr;

// A road that bends left and right, climbs 6 m and comes down again, narrows and banks: every
// kind of join between two control points.
std::vector<RoadPoint> winding_points() {
    // Each point is a position, a width and a bank in degrees. The straight lines between the
    // points add up to about 171.7 m, and a curve through them cannot be shorter, so a length
    // above 170 m is sure to hold.
    return {{{0, 0, 0}, 8, 0},      {{0, 0.5f, 30}, 8, 0},  {{-15, 3, 60}, 7, 5},
            {{-20, 6, 95}, 7, -4},  {{0, 4, 125}, 9, 0},    {{10, 1, 160}, 8, 0}};
}

class RoadWorld : public ::testing::Test {
protected:
    eng::World world;
    eng::BulletPhysics* physics = &world.add_system(std::make_unique<eng::BulletPhysics>(world));

    Road& make_road(std::vector<RoadPoint> points, std::vector<eng::RoadRamp> ramps = {}, vec3 at = vec3(0)) {
        // The batch holds activation back until the function returns. Without it the road would
        // become active before it had its points, and callers read curve() straight after the
        // call.
        eng::World::CreationBatch batch(world);
        auto& o = world.create_object("Road");
        o.transform().set_position(at);
        auto& road = o.add_component<Road>();
        road.points = std::move(points);
        road.ramps = std::move(ramps);
        return road;  // built as the batch closes and its object becomes active
    }

    // The surface under a point, from a ray cast straight down from 5 m above it.
    bool surface_below(vec3 p, eng::RaycastHit& hit) {
        // A road may have been made without a step since, so colliders are synced first. The ray
        // runs from 5 m above p to 5 m below and reports the first thing struck, so a hit alone
        // does not prove it was the road.
        eng::physics::sync_transforms(world);
        eng::physics::RayQuery q;
        q.origin = p + vec3(0, 5, 0);
        q.direction = {0, -1, 0};
        q.max_distance = 10;
        return eng::physics::raycast(world, q, hit);
    }
};

TEST_F(RoadWorld, SurfaceFollowsTheCurveWithoutStepsAtJoins) {
    Road& road = make_road(winding_points());
    const eng::RoadCurve& curve = *road.curve();
    ASSERT_GT(road.length(), 170);
    EXPECT_LT(road.triangles_built(), 2500) << "a 170 m road stays a modest mesh";

    // Walk the whole road in 5 cm steps, a quarter of the width either side of the centre.
    for (float across : {-0.25f, 0.0f, 0.25f}) {
        // NAN marks a lane with no sample yet, so its first ray is not compared with the end of
        // the lane before.
        float last_height = NAN;
        vec3 last_normal{0};
        float worst_step = 0, worst_turn = 0, worst_off = 0, worst_off_at = 0, worst_turn_at = 0;
        for (float d = 0.5f; d < road.length() - 0.5f; d += 0.05f) {
            const eng::RoadFrame f = road.frame_at(d);
            // `across` is a share of the width along the frame's own right: where the road is 8 m
            // wide, 0.25 lands 2 m out, and the point tilts with the bank.
            const vec3 p = f.point + f.right * (across * f.width);
            eng::RaycastHit hit;
            ASSERT_TRUE(surface_below(p, hit)) << "no surface at " << d << " m";
            // Where the surface's own slope predicts it, against where the ray found it.
            if (std::abs(hit.point.y - p.y) > worst_off) worst_off_at = d;
            // The place is noted before the maximum is raised; in the other order the comparison
            // above would never find anything greater.
            worst_off = std::max(worst_off, std::abs(hit.point.y - p.y));
            if (!std::isnan(last_height)) {
                worst_step = std::max(worst_step, std::abs(hit.point.y - last_height));
                if (eng::math::angle(last_normal, hit.normal) > worst_turn) worst_turn_at = d;
                worst_turn = std::max(worst_turn, eng::math::angle(last_normal, hit.normal));
            }
            last_height = hit.point.y;
            last_normal = hit.normal;
        }
        EXPECT_LT(worst_off, 0.03f) << "the mesh strays from the curve at " << worst_off_at << " m, " << across << " of the width across";
        // 5 cm at the steepest grade here (about 12%) is 6 mm: anything more is a step. Faces meet
        // at no more than a degree or two, as the sections are placed.
        EXPECT_LT(worst_step, 0.009f) << across << " of the width across";
        EXPECT_LT(worst_turn, 2.0f) << "the surface kinks at " << worst_turn_at << " m, " << across << " of the width across";
    }
    // Control points lie on the road, and the curve passes through them.
    for (std::size_t k = 0; k < road.points.size(); ++k)
        EXPECT_LT(glm::distance(road.point_at(curve.point_distance(k)), road.points[k].position), 1e-3f) << "point " << k;
}

// The rays fall 8 m apart measured level, so the height between them goes with the tangent: 8 x
// tan 12° = 1.70 m. `up` is a unit vector, so its x is the sine, 0.208, and positive because it
// leans towards the lowered right side.
TEST_F(RoadWorld, BankTiltsTheSurfaceAndRampsLiftIt) {
    Road& banked = make_road({{{0, 0, 0}, 10, 12}, {{0, 0, 80}, 10, 12}});
    eng::RaycastHit left, right;
    ASSERT_TRUE(surface_below({-4, 0, 40}, left));
    ASSERT_TRUE(surface_below({4, 0, 40}, right));
    EXPECT_NEAR(left.point.y - right.point.y, 8 * std::tan(glm::radians(12.0f)), 0.01f) << "a positive bank lifts the left edge";
    EXPECT_NEAR(eng::math::angle(left.normal, {0, 1, 0}), 12, 0.2f);
    EXPECT_NEAR(banked.up_at(40).x, std::sin(glm::radians(12.0f)), 1e-3f);

    // The second road is laid over the same ground, so the first has to be out of the way before
    // any ray is cast for the new one.
    world.destroy(banked.game_object());
    world.step(1.0 / 60);
    // The ramp starts at 20, rises 1.5 m over 10 m and, having no gap, falls over another 10: half
    // height at 25 and 35, level again at 40. The road runs straight from z 0, so z is also the
    // distance along it.
    Road& ramped = make_road({{{0, 0, 0}, 8, 0}, {{0, 0, 100}, 8, 0}}, {{20, 10, 1.5f, 0}});
    ASSERT_TRUE(ramped.curve());
    const struct {
        float z, height;
    } profile[] = {{10, 0}, {20, 0}, {25, 0.75f}, {30, 1.5f}, {35, 0.75f}, {40, 0}, {60, 0}};
    for (auto [z, height] : profile) {
        eng::RaycastHit hit;
        ASSERT_TRUE(surface_below({0, 0, z}, hit)) << z;
        EXPECT_NEAR(hit.point.y, height, 0.02f) << "at z " << z;
        EXPECT_NEAR(ramped.point_at(z).y, height, 1e-3f) << "the query sees the ramp too";
    }
}

TEST_F(RoadWorld, JumpLeavesAGapThatTheNavigationMeshBridges) {
    // With a gap the ramp is a jump: the kicker runs from 40 to 52, the gap from 52 to 62, and the
    // road then resumes at its own height.
    Road& road = make_road({{{0, 2, 0}, 8, 0}, {{0, 2, 120}, 8, 0}}, {{40, 12, 1.5f, 10}});
    ASSERT_TRUE(road.curve());
    eng::RaycastHit hit;
    ASSERT_TRUE(surface_below({0, 2, 51.5f}, hit));
    // A jump's rise goes with the square of the way along it: at 51.5 that is 11.5 / 12 squared,
    // 0.918, and times 1.5 m it gives 1.38 m above the road's 2 m. A ramp without a gap stands at
    // half height halfway instead.
    EXPECT_NEAR(hit.point.y, 2 + 1.5f * (11.5f / 12) * (11.5f / 12), 0.03f) << "the kicker rises to its lip";
    // Something lower down may be struck; only a hit above 1.5 m would count as a surface in the
    // gap. `hit` is read only once the ray has reported one.
    EXPECT_FALSE(surface_below({0, 2, 57}, hit) && hit.point.y > 1.5f) << "no surface inside the gap";
    EXPECT_FALSE(road.frame_at(57).on_surface);
    ASSERT_TRUE(surface_below({0, 2, 63}, hit));
    EXPECT_NEAR(hit.point.y, 2, 0.01f) << "the landing is back at the road's height";

    // The mesh is rebuilt here explicitly, after the road exists. Start and goal lie on opposite
    // sides of the gap, so the route has to get from z 52 to 62.
    auto& nav = eng::NavSystem::ensure(world);
    ASSERT_TRUE(nav.rebuild());
    std::vector<vec3> corners;
    EXPECT_TRUE(eng::navigation::find_path(world, {0, 2, 5}, {0, 2, 110}, corners))
        << "the planner walks the bridge over the gap";
}

TEST_F(RoadWorld, NavigationMeshCoversTheRoadAndStopsAtItsBarriers) {
    // The road is raised 5 cm above the field, whose top is at 0. The field runs from z -50 to
    // 210, past both ends of the road, so without barriers a path could leave the road and cut
    // across the bends.
    Road& road = make_road(winding_points(), {}, {5, 0.05f, 0});
    // A walkable field all round, level with the road's start: only the barriers part them.
    {
        eng::World::CreationBatch batch(world);
        auto& ground = world.create_object("Ground");
        ground.transform().set_position({0, -0.5f, 80});
        auto& box = ground.add_component<eng::BoxCollider>();
        box.size = {200, 1, 260};
        box.walkable = true;
    }
    auto& nav = eng::NavSystem::ensure(world);
    ASSERT_TRUE(nav.rebuild());
    int uncovered = 0;
    for (float d = 0; d <= road.length(); d += 2) {
        const vec3 p = road.point_at(d);
        // Only the level distance to the mesh counts, at most 10 cm; the height may differ within
        // the search box, as the mesh need not lie exactly on the surface.
        auto nearest = nav.nearest_point(p, {0.5f, 1.5f, 0.5f});
        if (!nearest || glm::length(vec3(nearest->x - p.x, 0, nearest->z - p.z)) > 0.1f) ++uncovered;
    }
    EXPECT_EQ(uncovered, 0) << "centre-line points off the navigation mesh";

    // From the start to the end the path keeps inside the barriers rather than cutting across.
    std::vector<vec3> corners;
    ASSERT_TRUE(eng::navigation::find_path(world, road.point_at(3), road.point_at(road.length() - 3), corners));
    for (std::size_t i = 1; i < corners.size(); ++i)
        for (float u = 0; u <= 1; u += 0.1f) {
            // Corners are joined by straight legs, so a shortcut could leave the road between two
            // corners that both lie on it. Each leg is therefore sampled at tenths of its length.
            const vec3 p = glm::mix(corners[i - 1], corners[i], u);
            float off = 0;
            const float along = road.nearest_distance(p, &off);
            EXPECT_LT(off, road.frame_at(along).width * 0.5f + road.verge_width + 0.5f) << "path leaves the road at " << along;
        }
}

TEST_F(RoadWorld, BarriersStandBeyondTheVergesExceptInTheirGaps) {
    {
        // make_road takes no barrier settings, so this road is filled inside a batch of its own;
        // gaps set after it closed would miss the build.
        eng::World::CreationBatch batch(world);
        auto& o = world.create_object("Road");
        auto& road = o.add_component<Road>();
        road.points = {{{0, 0, 0}, 8, 0}, {{0, 0, 100}, 8, 0}};
        road.barrier_gaps = {{40, 60}};
        road.barrier_right = false;
    }
    eng::physics::sync_transforms(world);
    auto across = [&](float z, float direction, eng::RaycastHit& hit) {
        eng::physics::RayQuery q;
        q.origin = {0, 0.5f, z};
        q.direction = {direction, 0, 0};
        q.max_distance = 20;
        return eng::physics::raycast(world, q, hit);
    };
    eng::RaycastHit hit;
    ASSERT_TRUE(across(20, -1, hit));
    EXPECT_EQ(hit.object->name(), "Barriers");
    EXPECT_NEAR(hit.distance, 4 + 1.5f, 1e-3f) << "the barrier stands at the verge's outer edge";
    EXPECT_FALSE(across(50, -1, hit)) << "nothing stands in the barrier's gap";
    EXPECT_FALSE(across(20, 1, hit)) << "the right barrier was left out";
}

TEST_F(RoadWorld, ABuildAgainReplacesWhatTheLastOneMade) {
    Road& road = make_road({{{0, 0, 0}, 8, 0}, {{0, 0, 60}, 8, 0}});
    const int parts = road.transform().child_count();
    ASSERT_EQ(parts, 5) << "surface, verges, markings, barriers and navigation";
    road.points = {{{0, 3, 0}, 8, 0}, {{0, 3, 60}, 8, 0}};
    road.build();
    world.step(1.0 / 60);
    EXPECT_EQ(road.transform().child_count(), parts);
    eng::RaycastHit hit;
    ASSERT_TRUE(surface_below({0, 3, 30}, hit));
    EXPECT_NEAR(hit.point.y, 3, 1e-3f) << "the new surface, and no old one under it";
    eng::physics::RayQuery q;
    // This ray starts at y 2, below the new surface at 3 and above the old one's place at 0. A ray
    // from higher up would strike the new surface and hide an old one left beneath it.
    q.origin = {0, 2, 30};
    q.direction = {0, -1, 0};
    EXPECT_FALSE(eng::physics::raycast(world, q, hit)) << "the old surface is gone";
}

TEST_F(RoadWorld, OnSurfaceTellsTheRoadFromItsVergesBarriersGapAndTheAirAbove) {
    // The kicker ends at 30 and the 6 m gap at 36, so z 33 is in the air and 38 on the landing.
    // Points at y 2.5 are half a metre over the road. Across it, the surface ends at 4 m and the
    // verge at 5.5, which puts 4.8 on the verge and 5.7 in the barrier.
    Road& road = make_road({{{0, 2, 0}, 8, 0}, {{0, 2, 60}, 8, 0}, {{40, 4, 100}, 8, 6}}, {{20, 10, 1, 6}});
    const struct {
        const char* what;
        vec3 at;
        bool on;
    } cases[] = {
        {"the centre", {0, 2.5f, 5}, true},
        {"just inside the left edge", {-3.9f, 2.5f, 5}, true},
        {"on the verge", {-4.8f, 2.5f, 5}, false},
        {"in the barrier", {-5.7f, 2.5f, 5}, false},
        {"under the surface", {0, 1, 5}, false},
        {"high above it", {0, 6, 5}, false},
        {"over the jump's gap", {0, 2.5f, 33}, false},
        {"on the landing", {0, 2.5f, 38}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(road.on_surface(c.at), c.on) << c.what;
    // On the banked bend: the frame's own up, not the world's.
    const eng::RoadFrame f = road.frame_at(road.length() - 5);
    // Half the width is 4 m, so 3.5 is inside and 4.5 outside. Both points are built from the
    // frame's right and up, which keeps them half a metre off the tilted surface.
    EXPECT_TRUE(road.on_surface(f.point + f.right * 3.5f + f.up * 0.5f));
    EXPECT_FALSE(road.on_surface(f.point + f.right * 4.5f + f.up * 0.5f));
}

TEST_F(RoadWorld, NearestDistanceFindsThePointBesideTheRoad) {
    // The road object stands away from the origin, so a search that took the road's local points
    // for world positions would be far off.
    Road& road = make_road(winding_points(), {}, {100, 0, -20});
    for (float d : {0.0f, 12.5f, 47.0f, 88.0f, 130.0f, road.length()}) {
        const eng::RoadFrame f = road.frame_at(d);
        for (float side : {-3.0f, 0.0f, 2.5f}) {
            float how_far = -1;
            const float found = road.nearest_distance(f.point + f.right * side, &how_far);
            EXPECT_NEAR(found, d, 0.1f) << d << " m along, " << side << " across";
            EXPECT_NEAR(how_far, std::abs(side), 0.05f);
        }
    }
    float how_far = 0;
    // From 20 m further on along the last tangent the answer stays clamped to the road's length,
    // and the distance off is the full 20 m.
    EXPECT_NEAR(road.nearest_distance(road.point_at(road.length()) + road.tangent_at(road.length()) * 20.0f, &how_far),
                road.length(), 1e-3f) << "past the end, the end is nearest";
    EXPECT_NEAR(how_far, 20, 0.05f);
}

// The search skips whole stretches that lie further off than the best point so far; it must find
// what a scan of every segment finds, to the bit, wherever the point lies: on, beside, between
// two stretches that come back near each other, far off, and level with a stretch's ends.
TEST(RoadCurveSearch, NearestDistanceMatchesAScanOfEverySegment) {
    // North 150 m, a U-turn of 30 m radius, and back south 60 m across from the way out.
    const std::vector<RoadPoint> hairpin = {
        {{0, 0, 0}, 6, 0},          {{0, 1, 50}, 6, 0},        {{0, 2, 100}, 6, 0},      {{0, 2, 150}, 6, 0},
        {{8.8f, 2, 171.2f}, 6, 0},  {{30, 2, 180}, 6, 0},      {{51.2f, 2, 171.2f}, 6, 0}, {{60, 2, 150}, 6, 0},
        {{60, 1, 100}, 6, 0},       {{60, 0, 50}, 6, 0},       {{60, 0, 0}, 6, 0}};
    std::vector<std::string> problems;
    const auto curve = eng::RoadCurve::make(hairpin, {}, 2, problems);
    ASSERT_TRUE(curve) << (problems.empty() ? "" : problems.front());

    // The reference projects the point on each segment between neighbouring samples, clamps it to
    // the segment's ends and keeps the nearest. The distance along is interpolated: u 0.25 between
    // samples at 10 and 12 m gives 10.5.
    auto full_scan = [&](vec3 point, float& best) {
        const auto& s = curve->samples();
        float along = 0;
        best = INFINITY;
        for (std::size_t i = 1; i < s.size(); ++i) {
            const vec3 ab = s[i].position - s[i - 1].position;
            const float span = glm::dot(ab, ab);
            // Two samples in one place give a span of 0; u is then 0 instead of the result of a
            // division by zero.
            const float u = span > 0 ? std::clamp(glm::dot(point - s[i - 1].position, ab) / span, 0.0f, 1.0f) : 0;
            const float d = glm::distance(point, s[i - 1].position + ab * u);
            // Strictly less, so of two equally near places the earlier along the road wins. The
            // search has to settle ties the same way, or the exact comparison below fails.
            if (d < best) {
                best = d;
                along = s[i - 1].distance + (s[i].distance - s[i - 1].distance) * u;
            }
        }
        return along;
    };
    std::vector<vec3> points;
    for (float x = -40; x <= 100; x += 5)
        for (float z = -30; z <= 250; z += 6.5f) points.push_back({x, 1.5f, z});
    // A sample ends one segment and starts the next, so both can answer for it, and the choice has
    // to fall as it does in the scan.
    for (const auto& s : curve->samples()) points.push_back(s.position);
    points.push_back({30, 0, 1e4f});
    for (vec3 p : points) {
        float expected_far = 0, found_far = -1;
        const float expected = full_scan(p, expected_far);
        EXPECT_EQ(curve->nearest_distance(p, &found_far), expected) << p.x << ", " << p.y << ", " << p.z;
        EXPECT_EQ(found_far, expected_far);
    }
}

// Scenes with a road, loaded and checked through the scene files as a level designer writes them.
class RoadScenes : public ::testing::Test {
protected:
    testdata::AssetsFolder folder;

    // `fields` is pasted in as JSON members without their braces. Placements refer to the id, as
    // "#road:Road", and the object's offset of 10 m in x means local points are not world
    // positions.
    static std::string road_object(const std::string& fields) {
        return R"({"id": "road", "name": "Road", "transform": {"position": [10, 0, 0]},
                   "components": [{"type": "Road", "fields": {)" + fields + "}}]}";
    }
    static std::string placed(const std::string& name, const std::string& fields) {
        return R"({"name": ")" + name + R"(", "components": [{"type": "RoadPlacement", "fields": {)" + fields + "}}]}";
    }
    // Writes the objects as the scene Level and prepares it with a new source, so nothing a source
    // read for an earlier case can answer for this one. `prepared` tells whether a scene came
    // back; the errors are returned either way.
    std::vector<std::string> prepare(const std::string& objects, bool& prepared) {
        folder.scene("Level", R"({"scene": "Level", "objects": [)" + objects + "]}");
        auto source = std::make_shared<eng::data::JsonSceneSource>(folder.root());
        std::vector<std::string> errors;
        prepared = source->prepare("Level", errors) != nullptr;
        return errors;
    }
};

// A straight 100 m road. Cases append more fields after a comma, and the messages about the ramp
// and the gate quote its length.
constexpr const char* two_points = R"("points": [{"position": [0, 0, 0]}, {"position": [0, 0, 100]}])";

TEST_F(RoadScenes, BadRoadDataIsRefusedNamingFileAndPath) {
    const std::string file = "assets/scenes/Level.json: ";
    // A message is matched as part of the first error, so a case may stop short of a computed
    // figure. In the ramp case a length of 8 from 90 counts twice, up and down: 90 + 16 = 106 m,
    // past the end at 100.
    const struct {
        const char* what;
        std::string objects;
        std::string message;
    } cases[] = {
        {"one point", road_object(R"("points": [{"position": [0, 0, 0]}])"),
         "/objects/0: object \"Road\": Road: points: a road needs at least 2 points, not 1"},
        {"zero width", road_object(R"("points": [{"position": [0, 0, 0]}, {"position": [0, 0, 50], "width": 0}])"),
         "Road: points/1/width must be above 0, not 0"},
        {"negative width", road_object(R"("points": [{"position": [0, 0, 0], "width": -3}, {"position": [0, 0, 50]}])"),
         "Road: points/0/width must be above 0, not -3"},
        {"number past a float", road_object(R"("points": [{"position": [0, 1e39, 0]}, {"position": [0, 0, 50]}])"),
         "Road: points/0/position holds a value that is not a finite number"},
        {"point past the world's bounds", road_object(R"("points": [{"position": [0, 0, 0]}, {"position": [1e30, 0, 50]}])"),
         "Road: points/1/position lies past 100000 on an axis"},
        {"road longer than any level", road_object(R"("points": [{"position": [-90000, 0, 0]}, {"position": [90000, 0, 0]}])"),
         "Road: points: the road runs 180000 m from point to point; a road is at most 20000 m long"},
        {"road wider than a field", road_object(R"("points": [{"position": [0, 0, 0], "width": 500}, {"position": [0, 0, 900]}])"),
         "Road: points/0/width must be at most 200, not 500"},
        {"barrier to the sky", road_object(std::string(two_points) + R"(, "barrier_height": 1e20)"),
         "Road: barrier_height must be above 0 and at most 50, not 1e+20"},
        {"hairpin tighter than the road", road_object(R"("points": [{"position": [0, 0, 0], "width": 10}, {"position": [0, 0, 30], "width": 10},
                                                                    {"position": [6, 0, 34], "width": 10}, {"position": [8, 0, 0], "width": 10}])"),
         "Road: points/0..points/1: the road bends on a radius of"},
        {"points on top of each other", road_object(R"("points": [{"position": [0, 0, 0]}, {"position": [0, 0, 0.1]}, {"position": [0, 0, 40]}])"),
         "Road: points/1/position lies within 0.5 m of points/0"},
        {"bank past 45 degrees", road_object(R"("points": [{"position": [0, 0, 0], "bank": 60}, {"position": [0, 0, 40]}])"),
         "Road: points/0/bank must lie within -45 and 45 degrees, not 60"},
        {"wall of a climb", road_object(R"("points": [{"position": [0, 0, 0]}, {"position": [0, 40, 20]}])"),
         "Road: points/0..points/1: the road climbs or falls at"},
        {"ramp past the end", road_object(std::string(two_points) + R"(, "ramps": [{"start": 90, "length": 8, "height": 1}])"),
         "Road: ramps/0 ends at 106.0 m, past the end of the road (100.0 m long)"},
        {"jump without a rise", road_object(std::string(two_points) + R"(, "ramps": [{"start": 10, "length": 8, "height": 0, "gap": 5}])"),
         "Road: ramps/0/height must be above 0 for a jump, not 0"},
        {"barrier gap backwards", road_object(std::string(two_points) + R"(, "barrier_gaps": [[50, 40]])"),
         "Road: barrier_gaps/0 is [50, 40]"},
        {"point without a position", road_object(R"("points": [{"width": 4}, {"position": [0, 0, 50]}])"),
         "/objects/0/components/0/fields/points/0: a road point needs a \"position\""},
        {"misspelt key", road_object(R"("points": [{"position": [0, 0, 0], "widht": 4}, {"position": [0, 0, 50]}])"),
         "/objects/0/components/0/fields/points/0: /widht: unknown key"},
        {"gate past the road's end", road_object(two_points) + "," + placed("Gate", R"("road": "#road:Road", "distance": 140)"),
         "/objects/1: object \"Gate\": RoadPlacement: distance 140 lies past the end of road \"Road\", which is 100.0 m long"},
        {"placement without a road", placed("Gate", R"("distance": 10)"),
         "/objects/0: object \"Gate\": RoadPlacement: road is not set"},
    };
    for (const auto& c : cases) {
        bool prepared = true;
        const auto errors = prepare(c.objects, prepared);
        EXPECT_FALSE(prepared) << c.what;
        ASSERT_FALSE(errors.empty()) << c.what;
        // File and message are looked for separately because some messages leave out the object
        // path that stands between them.
        EXPECT_THAT(errors[0], HasSubstr(file)) << c.what;
        EXPECT_THAT(errors[0], HasSubstr(c.message)) << c.what;
    }
    // The limit is inclusive: a distance of 140 on this 100 m road is refused above, while 100 is
    // accepted.
    bool prepared = false;
    const auto errors = prepare(road_object(two_points) + "," + placed("Gate", R"("road": "#road:Road", "distance": 100)"), prepared);
    EXPECT_TRUE(prepared) << ::testing::PrintToString(errors) << ": the very end is on the road";
}

TEST_F(RoadScenes, RoadsMayCrossOnlyWithRoomForACarBetween) {
    // Unlike road_object this takes a name and sets no offset, so the points given are world
    // positions and several roads can share a scene.
    auto road = [](const std::string& name, const std::string& points) {
        return R"({"name": ")" + name + R"(", "components": [{"type": "Road", "fields": {"points": [)" + points + "]}}]}";
    };
    const std::string north = road("North", R"({"position": [0, 0, -50]}, {"position": [0, 0, 50]})");
    // North meets East 50 m along; the text "at 4" leaves the remaining digits open, since the
    // conflict begins before the centre lines cross. The wide roads lie 38 m apart with half
    // widths of 20 each, so they overlap by 2 m even without their verges.
    const struct {
        const char* what;
        std::string objects;
        std::string message;  // empty: accepted
    } cases[] = {
        {"crossing at grade", north + "," + road("East", R"({"position": [-50, 0.5, 0]}, {"position": [50, 0.5, 0]})"),
         "road \"North\" at 4"},
        {"side by side, touching", north + "," + road("Beside", R"({"position": [9, 0, -50]}, {"position": [9, 0, 50]})"),
         "runs through road \"Beside\""},
        {"a loop back across itself",
         road("Loop", R"({"position": [0, 0, 0]}, {"position": [0, 0, 60]}, {"position": [30, 0, 90]}, {"position": [60, 0, 60]},
                        {"position": [40, 0, 20]}, {"position": [-30, 0, 30]})"),
         "runs through itself"},
        {"wide roads beside each other",
         road("WideA", R"({"position": [0, 0, -50], "width": 40}, {"position": [0, 0, 50], "width": 40})") + "," +
             road("WideB", R"({"position": [38, 0, -50], "width": 40}, {"position": [38, 0, 50], "width": 40})"),
         "runs through road \"WideB\""},
        {"a bridge over the other", north + "," + road("Bridge", R"({"position": [-50, 6, 0]}, {"position": [50, 6, 0]})"), ""},
        {"apart", north + "," + road("Far", R"({"position": [30, 0, -50]}, {"position": [30, 0, 50]})"), ""},
        {"one long bend", road("Bend", R"({"position": [0, 0, 0]}, {"position": [0, 0, 40]}, {"position": [30, 0, 60]}, {"position": [60, 0, 40]})"), ""},
    };
    for (const auto& c : cases) {
        bool prepared = false;
        const auto errors = prepare(c.objects, prepared);
        if (c.message.empty()) {
            EXPECT_TRUE(prepared) << c.what << ": " << ::testing::PrintToString(errors);
            continue;
        }
        EXPECT_FALSE(prepared) << c.what;
        // One error exactly: an overlap is reported once, however far it runs. The assertion also
        // guards the reads of errors[0] below.
        ASSERT_EQ(errors.size(), 1u) << c.what << ": " << ::testing::PrintToString(errors);
        EXPECT_THAT(errors[0], HasSubstr("assets/scenes/Level.json: scene rule \"roads do not run through each other\""));
        EXPECT_THAT(errors[0], HasSubstr(c.message)) << c.what;
    }
}

TEST_F(RoadScenes, PlacementsStandOnTheRoadWhenTheSceneLoadsEvenUnderAnInactiveLevel) {
    // The road stands at the top of the scene, while both placements sit under an inactive parent
    // 300 m away in x. Their positions must come from the road and not the parent, and be set
    // although neither is active.
    folder.scene("Level", std::string(R"({"scene": "Level", "objects": [)") +
                              road_object(R"("points": [{"position": [0, 0, 0]}, {"position": [0, 4, 60]}, {"position": [-40, 8, 100]}])") +
                              R"(, {"name": "Level1", "active": false, "transform": {"position": [300, 0, 0]}, "children": [)" +
                              placed("Checkpoint1", R"("road": "#road:Road", "distance": 70, "height": 2)") + "," +
                              placed("Enemy", R"("road": "#road:Road", "distance": 30, "offset": 2.5, "yaw": 180)") + "]}]}");
    eng::World world;
    auto source = std::make_shared<eng::data::JsonSceneSource>(folder.root());
    // World and source are each given the other, and the build list names the scene, before
    // load_scene is called; the scene's contents are looked at only after a step.
    world.set_scene_source(source);
    source->set_world(&world);
    world.set_build_list({"Level"});
    world.load_scene("Level");
    world.step(1.0 / 60);
    ASSERT_EQ(world.scene_name(), "Level");
    const Road& road = *world.find_path("Road")->get_component<Road>();
    EXPECT_GT(road.triangles_built(), 0);
    EXPECT_NE(world.find_path("Road/Surface"), nullptr);

    const eng::Transform& gate = world.find_path("Level1/Checkpoint1")->transform();
    EXPECT_LT(glm::distance(gate.position(), road.point_at(70) + vec3(0, 2, 0)), 1e-3f);
    EXPECT_NEAR(eng::math::angle(gate.forward(), glm::normalize(vec3(road.tangent_at(70).x, 0, road.tangent_at(70).z))), 0, 0.1f)
        << "it faces along the road, upright";
    const eng::Transform& enemy = world.find_path("Level1/Enemy")->transform();
    const eng::RoadFrame f = road.frame_at(30);
    // Up crossed with the flattened tangent points to the right: for a road heading along +z it
    // gives +x. The offset is thus level, whatever the slope or bank.
    const vec3 across = glm::normalize(glm::cross(vec3(0, 1, 0), vec3(f.tangent.x, 0, f.tangent.z)));
    EXPECT_LT(glm::distance(enemy.position(), f.point + across * 2.5f), 1e-3f) << "offset is to the road's right";
    EXPECT_NEAR(eng::math::angle(enemy.forward(), -vec3(f.tangent.x, 0, f.tangent.z) / glm::length(vec3(f.tangent.x, 0, f.tangent.z))), 0, 0.1f)
        << "turned round by its yaw";
    float off = 1;
    // The same query backwards: taking off the height of 2 leaves a point on the centre line, for
    // which the road must give back 70 m and hardly any distance off.
    EXPECT_NEAR(road.nearest_distance(gate.position() - vec3(0, 2, 0), &off), 70, 0.05f);
    EXPECT_LT(off, 0.01f);
}

}  // namespace
