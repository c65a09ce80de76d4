/*
 * Keeps recently made curves and meshes in two lists, newest first, and hands out shared pointers
 * to them. On a miss the result is built with the lock released and then added. The curve has to
 * come first, as meshes are looked up by the curve object that curve() returned.
 */
#include "engine/roads/road_shape_cache.hpp"

#include <algorithm>
#include <deque>
#include <mutex>

#include "platform/class_state.hpp"

namespace eng {

namespace {

// Enough for every road of a few scenes; the oldest give way first.
constexpr std::size_t kept_entries = 48;

bool same(const RoadPoint& a, const RoadPoint& b) {
    return a.position == b.position && a.width == b.width && a.bank == b.bank;
}
bool same(const RoadRamp& a, const RoadRamp& b) {
    return a.start == b.start && a.length == b.length && a.height == b.height && a.gap == b.gap;
}
template <class T>
bool same(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const T& x, const T& y) { return same(x, y); });
}
// A new RoadStyle field that affects the meshes must be compared here too, or roads that differ
// only in it would share one set.
bool same(const RoadStyle& a, const RoadStyle& b) {
    return a.verge_width == b.verge_width && a.barrier_left == b.barrier_left && a.barrier_right == b.barrier_right &&
           a.barrier_height == b.barrier_height && a.barrier_thickness == b.barrier_thickness &&
           a.barrier_gaps == b.barrier_gaps && a.markings == b.markings && a.ground_level == b.ground_level &&
           a.max_segment == b.max_segment;
}

struct CurveEntry {
    std::vector<RoadPoint> points;
    std::vector<RoadRamp> ramps;
    float side_reach;
    RoadShapeCache::Curve result;
};
// Matched by the curve's address, not its shape. Holding the pointer keeps the curve alive, so no
// later curve can take its address and match this entry.
struct MeshEntry {
    std::shared_ptr<const RoadCurve> curve;
    RoadStyle style;
    std::shared_ptr<const RoadMeshes> meshes;
};

std::mutex guard;
std::deque<CurveEntry> curves;
std::deque<MeshEntry> meshes_made;

template <class Entry>
void keep(std::deque<Entry>& entries, Entry entry) {
    // A hit does not move an entry, so age counts from when it was made: the 49th pushes out the
    // first.
    entries.push_front(std::move(entry));
    if (entries.size() > kept_entries) entries.pop_back();
}

}  // namespace

RoadShapeCache::Curve RoadShapeCache::curve(const std::vector<RoadPoint>& points, const std::vector<RoadRamp>& ramps,
                                            float side_reach) {
    {
        std::lock_guard lock(guard);
        for (const CurveEntry& e : curves)
            if (e.side_reach == side_reach && same(e.points, points) && same(e.ramps, ramps)) return e.result;
    }
    // Built outside the lock so other threads need not wait. Two that miss at once both build and
    // both add an entry, which costs only work. Refusals are kept too, with their problems.
    Curve made;
    made.curve = RoadCurve::make(points, ramps, side_reach, made.problems);
    std::lock_guard lock(guard);
    keep(curves, CurveEntry{points, ramps, side_reach, made});
    return made;
}

// `curve` must not be null, as a miss dereferences it.
std::shared_ptr<const RoadMeshes> RoadShapeCache::meshes(const std::shared_ptr<const RoadCurve>& curve, const RoadStyle& style) {
    {
        std::lock_guard lock(guard);
        for (const MeshEntry& e : meshes_made)
            if (e.curve == curve && same(e.style, style)) return e.meshes;
    }
    auto made = std::make_shared<const RoadMeshes>(RoadMeshBuilder(*curve, style).build());
    std::lock_guard lock(guard);
    keep(meshes_made, MeshEntry{curve, style, made});
    return made;
}

void RoadShapeCache::clear() {
    std::lock_guard lock(guard);
    curves.clear();
    meshes_made.clear();
}

ENG_CLASS_STATE(RoadShapeCache, { RoadShapeCache::clear(); });

}  // namespace eng
