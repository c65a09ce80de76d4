#pragma once
// Roads as data: a road is a smooth curve through control points (position with height, width,
// bank), built when its object first becomes active (at scene load for a road of the scene) into
// its drivable surface (a walkable collider), verges, markings,
// side barriers, ramps and jumps, and the geometry the navigation mesh is baked from. Objects are
// placed by distance along it, and code asks it where it runs.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "platform/navigation.hpp"
#include "platform/object.hpp"
#include "platform/physics.hpp"
#include "platform/reflect.hpp"
#include "platform/visuals.hpp"

namespace eng {

// A control point, in the road object's own space. `bank` tilts the road about its direction,
// in degrees: positive lifts the left edge, as for a right-hand bend.
struct RoadPoint {
    vec3 position{0};
    float width = 8;
    float bank = 0;
};

// A section where the surface lifts off the road's line: it rises by `height` over `length`
// metres from `start` (distance along the road). With a `gap`, the surface ends at the lip and
// resumes `gap` metres further on at the road's own height (a jump); without one it comes down
// again over another `length` metres (a ramp you can take flat out).
struct RoadRamp {
    float start = 0;
    float length = 10;
    float height = 1;
    float gap = 0;
};

template <>
struct FieldCodec<RoadPoint> {
    static std::string kind();
    static nlohmann::json dump(const RoadPoint& point);
    static std::string load(RoadPoint& point, const nlohmann::json& value, LoadContext& ctx);
};
extern template struct ErasedCodec<RoadPoint>;

template <>
struct FieldCodec<RoadRamp> {
    static std::string kind();
    static nlohmann::json dump(const RoadRamp& ramp);
    static std::string load(RoadRamp& ramp, const nlohmann::json& value, LoadContext& ctx);
};
extern template struct ErasedCodec<RoadRamp>;

// Where the road runs at one distance, in world space. `right` and `up` are banked; `point`
// lies on the centre line at the surface's height (ramps included).
struct RoadFrame {
    vec3 point{0};
    vec3 tangent{0, 0, 1};
    vec3 right{1, 0, 0};
    vec3 up{0, 1, 0};
    float width = 0;
    bool on_surface = true;  // false inside a jump's gap
};

class RoadCurve;

class Road : public Component {
public:
    std::vector<RoadPoint> points;
    std::vector<RoadRamp> ramps;
    float verge_width = 1.5f;      // beside the surface, off the road for the off-road reset
    bool barrier_left = true;
    bool barrier_right = true;
    float barrier_height = 1.0f;
    float barrier_thickness = 0.4f;
    // [from, to] ranges of distance where neither barrier stands (a side road, a run-off).
    std::vector<vec2> barrier_gaps;
    bool markings = true;
    // Embankments and the faces of ramps go down to this height of the road's own space, so a
    // raised road stands on something.
    float ground_level = 0;
    float max_segment = 4;         // metres between cross sections on the straight
    MaterialRef surface_material;
    MaterialRef verge_material;
    MaterialRef marking_material;
    MaterialRef barrier_material;

    // The curve as the fields describe it; null when they are refused (the rules say why).
    // Computed on first use and again after invalidate().
    const RoadCurve* curve() const;
    void invalidate();

    // Queries, in world space; a distance is clamped to 0..length().
    float length() const;
    RoadFrame frame_at(float distance) const;
    vec3 point_at(float distance) const { return frame_at(distance).point; }
    vec3 tangent_at(float distance) const { return frame_at(distance).tangent; }
    vec3 up_at(float distance) const { return frame_at(distance).up; }
    // The distance along the road of the centre-line point nearest to `world_point`, and how far
    // that point lies from it.
    float nearest_distance(vec3 world_point, float* how_far = nullptr) const;
    // Whether a car standing at `world_point` stands on the drivable surface: within its width
    // (not on a verge or in a barrier), up to `reach` metres above it, and not over a jump's gap.
    bool on_surface(vec3 world_point, float reach = 1.5f) const;
    // The centre line as points about `spacing` metres apart, both ends included.
    std::vector<vec3> polyline(float spacing) const;

    // Builds the road's children (surface, verges, markings, barriers and the navigation
    // geometry of barriers and jumps), replacing any built before. The road does it by itself
    // when its object first becomes active, so a scene check never builds meshes it would drop.
    void build();
    int triangles_built() const { return triangles_built_; }

    void on_created() override { build(); }

private:
    friend struct RoadFields;
    mutable std::shared_ptr<const RoadCurve> curve_;
    mutable bool curve_tried_ = false;
    int triangles_built_ = 0;
    std::vector<ObjectRef> parts_;  // the children built last
};

// Sets its object's world position and rotation from a road at scene load: `distance` along it,
// `offset` to its right, `height` above the surface, facing along the road (turned by `yaw`).
class RoadPlacement : public Component {
public:
    Ref<Road> road;
    float distance = 0;
    float offset = 0;
    float height = 0;
    float yaw = 0;
    bool follow_slope = false;  // pitch with the road's grade; else stay upright

    void apply();
    void on_built() override { apply(); }
};

// The triangles a road builds, held by code: scene files never list them, and the state dump
// leaves out their corners (the road shows how many triangles it built).
class RoadCollider : public MeshCollider {};

// Geometry that only the navigation bake reads: a road's barriers (their sides cut the mesh) and
// the bridge over a jump's gap (the car flies it, the planner walks it).
class RoadNavSurface : public NavSurface {};

}  // namespace eng
