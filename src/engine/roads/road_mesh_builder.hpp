#pragma once
// Turns a road's curve into its meshes, in the road object's own space: the drivable surface,
// the verges with the embankments and ramp faces under them, the painted lines, the barriers,
// and what only the navigation bake reads (the barriers' sides and bridges over jump gaps).
#include <vector>

#include "engine/roads/road_curve.hpp"

namespace eng {

struct RoadStyle {
    float verge_width = 1.5f;
    bool barrier_left = true, barrier_right = true;
    float barrier_height = 1, barrier_thickness = 0.4f;
    std::vector<vec2> barrier_gaps;
    bool markings = true;
    float ground_level = 0;
    float max_segment = 4;
};

// What is drawn, and what collides: the verges and barriers collide with fewer faces than they
// show (no embankments, no outer sides), as no car reaches those.
struct RoadMeshes {
    GeneratedMesh surface, verges, markings, barriers, navigation;
    GeneratedMesh solid_verges, solid_barriers;
};

class RoadMeshBuilder {
public:
    RoadMeshBuilder(const RoadCurve& curve, const RoadStyle& style) : curve_(curve), style_(style) {}
    RoadMeshes build() const;

private:
    bool barrier_at(float distance) const;
    const RoadCurve& curve_;
    const RoadStyle& style_;
};

}  // namespace eng
