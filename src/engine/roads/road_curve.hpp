#pragma once
// The shape of a road in its object's own space: a centripetal Catmull-Rom spline through the
// control points (it never loops or cusps between points that are close together), sampled
// finely by arc length, with widths and banks eased between points and ramps lifting the surface.
// Everything a road builds or answers comes from here.
#include <memory>
#include <string>
#include <vector>

#include "platform/roads.hpp"

namespace eng {

class RoadCurve {
public:
    // One fine sample of the centre line (ramps not included).
    struct Sample {
        float distance;
        vec3 position;
        float width;
        float bank;  // degrees
        int segment;  // between control points segment and segment + 1
    };
    // A cross section as the mesh is built from: ramps included, frame banked.
    struct Section {
        float distance;
        vec3 centre;
        vec3 tangent, right, up;
        float width;
        float bank;  // degrees
    };

    // Null, with every problem named by its field path ("points/3/width: ..."), when the data is
    // refused. `side_reach` is how far beyond half the width the road's verges and barriers reach:
    // a bend must be wider than that plus half the width, or its inner edge would fold over.
    static std::shared_ptr<const RoadCurve> make(const std::vector<RoadPoint>& points,
                                                 const std::vector<RoadRamp>& ramps, float side_reach,
                                                 std::vector<std::string>& problems);

    float length() const { return samples_.back().distance; }
    // Distance along the road of control point k.
    float point_distance(std::size_t k) const { return point_distances_.at(k); }
    const std::vector<Sample>& samples() const { return samples_; }
    const std::vector<RoadRamp>& ramps() const { return ramps_; }

    // Height the ramps add at a distance, and its rate of change.
    float lift(float distance) const;
    float lift_slope(float distance) const;
    // Inside a jump's gap, where the surface is missing.
    bool in_gap(float distance) const;

    Section section(float distance) const;
    // Where the mesh places its cross sections: finer in bends, on crests and on ramps, with a
    // section exactly at every ramp's ends, every jump's lip and landing and at each of `breaks`.
    std::vector<float> section_distances(float max_segment, std::vector<float> breaks) const;

    // The distance of the centre-line point nearest to `point`, with how far it lies.
    float nearest_distance(vec3 point, float* how_far) const;

private:
    // Bounds of runs of consecutive samples, so a nearest-point search skips the far stretches.
    struct Block {
        vec3 centre;
        float radius;
    };
    static constexpr std::size_t block_segments = 32;
    void bound_blocks();
    Sample sample_at(float distance) const;
    std::vector<Sample> samples_;
    std::vector<float> point_distances_;
    std::vector<RoadRamp> ramps_;
    std::vector<Block> blocks_;
};

}  // namespace eng
