#pragma once
// Roads are built from the same data again and again: the scene check builds a scene before the
// load builds it for real, a restart loads it once more, and rules that compare scenes build the
// others. The curve and the meshes of a road depend on its data alone, so they are made once and
// shared by every road with the same data.
#include <memory>
#include <string>
#include <vector>

#include "engine/roads/road_curve.hpp"
#include "engine/roads/road_mesh_builder.hpp"

namespace eng {

class RoadShapeCache {
public:
    struct Curve {
        std::shared_ptr<const RoadCurve> curve;  // null when refused
        std::vector<std::string> problems;
    };
    static Curve curve(const std::vector<RoadPoint>& points, const std::vector<RoadRamp>& ramps, float side_reach);
    static std::shared_ptr<const RoadMeshes> meshes(const std::shared_ptr<const RoadCurve>& curve, const RoadStyle& style);
    static void clear();
};

}  // namespace eng
