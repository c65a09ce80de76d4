// What the roads of one scene must keep between them: none runs through another (or through
// itself further on) at the same height, where surfaces, barriers and navigation would cut into
// each other. A road may cross another on a bridge, with room for a car beneath.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/roads.hpp"
#include "platform/validation.hpp"

namespace eng {

namespace {

// Height between two surfaces for a car to pass under the upper one.
constexpr float clearance = 4.5f;
constexpr float spacing = 2;
constexpr float cell = 16;

struct RoadSample {
    std::size_t road;
    float distance;
    vec3 point;
    float reach;  // half its width with verge and barrier
};

std::pair<int, int> cell_of(vec3 p) {
    return {static_cast<int>(std::floor(p.x / cell)), static_cast<int>(std::floor(p.z / cell))};
}

std::uint64_t cell_key(int x, int z) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(z);
}

const bool registered = [] {
    SceneRules::add("roads do not run through each other", [](const SceneCheck& check, Validation& v) {
        std::vector<const Road*> roads;
        for (const GameObject* o : check.objects)
            for (auto& c : o->components())
                if (const auto* road = dynamic_cast<const Road*>(c.get()); road && !c->destroyed() && road->curve())
                    roads.push_back(road);
        if (roads.empty()) return;

        std::vector<RoadSample> samples;
        // Each cell lists its samples in the order they were taken, so faults are named in the
        // same order whatever the table's own order.
        std::unordered_map<std::uint64_t, std::vector<std::size_t>> grid;
        for (std::size_t r = 0; r < roads.size(); ++r) {
            const Road& road = *roads[r];
            const float side = road.verge_width + (road.barrier_left || road.barrier_right ? road.barrier_thickness : 0);
            const int steps = std::max(1, static_cast<int>(std::ceil(road.length() / spacing)));
            for (int i = 0; i <= steps; ++i) {
                const float d = road.length() * static_cast<float>(i) / static_cast<float>(steps);
                const RoadFrame f = road.frame_at(d);
                const auto [x, z] = cell_of(f.point);
                grid[cell_key(x, z)].push_back(samples.size());
                samples.push_back({r, d, f.point, f.width * 0.5f + side});
            }
        }

        // Wide roads overlap from further off than the next cell.
        float widest = 0;
        for (const RoadSample& a : samples) widest = std::max(widest, a.reach);
        const int around = std::max(1, static_cast<int>(std::ceil(2 * widest / cell)));
        std::map<std::pair<std::size_t, std::size_t>, bool> reported;
        for (const RoadSample& a : samples) {
            const auto [cx, cz] = cell_of(a.point);
            for (int dx = -around; dx <= around; ++dx)
                for (int dz = -around; dz <= around; ++dz) {
                    auto found = grid.find(cell_key(cx + dx, cz + dz));
                    if (found == grid.end()) continue;
                    for (std::size_t index : found->second) {
                        const RoadSample& b = samples[index];
                        if (b.road < a.road || (b.road == a.road && b.distance <= a.distance)) continue;
                        const float apart = glm::length(vec2(a.point.x - b.point.x, a.point.z - b.point.z));
                        const float needed = a.reach + b.reach;
                        if (apart >= needed || std::abs(a.point.y - b.point.y) >= clearance) continue;
                        // Along one road its own neighbouring sections always overlap; only a stretch
                        // that comes back round (further along than a hairpin's half turn) is a fault.
                        if (a.road == b.road && b.distance - a.distance < needed * 2.5f) continue;
                        if (reported[{a.road, b.road}]) continue;
                        reported[{a.road, b.road}] = true;
                        const std::string pa = roads[a.road]->game_object().path(), pb = roads[b.road]->game_object().path();
                        v.fail(fmt::format("road \"{}\" at {:.0f} m runs through {} at {:.0f} m ({:.1f} m apart across, {:.1f} m "
                                           "in height): keep them {:.1f} m apart or one {} m above the other",
                                           pa, a.distance, a.road == b.road ? "itself" : fmt::format("road \"{}\"", pb),
                                           b.distance, apart, std::abs(a.point.y - b.point.y), needed, clearance));
                    }
                }
        }
    });
    return true;
}();

}  // namespace

}  // namespace eng
