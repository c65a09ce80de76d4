#include "engine/roads/road_curve.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace eng {

namespace {

// Fine enough that a straight line between samples stays within a millimetre of a 12 m bend.
constexpr float sample_spacing = 0.25f;
// Control points closer than this leave the curve without a direction between them.
constexpr float shortest_segment = 0.5f;
// Steeper than this the road has no sensible "across" and no car climbs it.
constexpr float steepest_grade_sine = 0.5f;  // 30 degrees
constexpr float steepest_bank = 45;
// Within the world's bounds, and a curve of a bounded number of samples whatever the data says.
constexpr float farthest_point = 1e5f;
constexpr float longest_road = 20000;
constexpr float widest_road = 200;

bool finite(vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Barry and Goldman's pyramid for a centripetal Catmull-Rom segment between p1 and p2: the knots
// lie apart by the square root of each chord.
struct Segment {
    vec3 p0, p1, p2, p3;
    float t0, t1, t2, t3;
    Segment(vec3 a, vec3 b, vec3 c, vec3 d) : p0(a), p1(b), p2(c), p3(d) {
        auto knot = [](float t, vec3 from, vec3 to) { return t + std::sqrt(std::max(glm::length(to - from), 1e-4f)); };
        t0 = 0;
        t1 = knot(t0, p0, p1);
        t2 = knot(t1, p1, p2);
        t3 = knot(t2, p2, p3);
    }
    vec3 at(float u) const;
};

vec3 Segment::at(float u) const {
    const float t = t1 + (t2 - t1) * u;
    const vec3 a1 = p0 * ((t1 - t) / (t1 - t0)) + p1 * ((t - t0) / (t1 - t0));
    const vec3 a2 = p1 * ((t2 - t) / (t2 - t1)) + p2 * ((t - t1) / (t2 - t1));
    const vec3 a3 = p2 * ((t3 - t) / (t3 - t2)) + p3 * ((t - t2) / (t3 - t2));
    const vec3 b1 = a1 * ((t2 - t) / (t2 - t0)) + a2 * ((t - t0) / (t2 - t0));
    const vec3 b2 = a2 * ((t3 - t) / (t3 - t1)) + a3 * ((t - t1) / (t3 - t1));
    return b1 * ((t2 - t) / (t2 - t1)) + b2 * ((t - t1) / (t2 - t1));
}

// Eases from a to b with no kink at either end, so widths and banks join smoothly.
float ease(float a, float b, float u) { return a + (b - a) * u * u * (3 - 2 * u); }

float horizontal_heading(vec3 d) { return std::atan2(d.x, d.z); }

float wrapped(float radians) {
    while (radians > glm::pi<float>()) radians -= 2 * glm::pi<float>();
    while (radians < -glm::pi<float>()) radians += 2 * glm::pi<float>();
    return radians;
}

// The end of a ramp's lifted part: its lip for a jump, where it is back down otherwise.
float ramp_end(const RoadRamp& r) { return r.start + r.length + (r.gap > 0 ? r.gap : r.length); }

}  // namespace

std::shared_ptr<const RoadCurve> RoadCurve::make(const std::vector<RoadPoint>& points, const std::vector<RoadRamp>& ramps,
                                                 float side_reach, std::vector<std::string>& problems) {
    const std::size_t before = problems.size();
    if (points.size() < 2) {
        problems.push_back(fmt::format("points: a road needs at least 2 points, not {}", points.size()));
        return nullptr;
    }
    for (std::size_t k = 0; k < points.size(); ++k) {
        const RoadPoint& p = points[k];
        if (!finite(p.position))
            problems.push_back(fmt::format("points/{}/position holds a value that is not a finite number", k));
        else if (std::max({std::abs(p.position.x), std::abs(p.position.y), std::abs(p.position.z)}) > farthest_point)
            problems.push_back(fmt::format("points/{}/position lies past {} on an axis", k, farthest_point));
        if (!std::isfinite(p.width) || p.width <= 0)
            problems.push_back(fmt::format("points/{}/width must be above 0, not {}", k, p.width));
        else if (p.width > widest_road)
            problems.push_back(fmt::format("points/{}/width must be at most {}, not {}", k, widest_road, p.width));
        if (!std::isfinite(p.bank) || std::abs(p.bank) > steepest_bank)
            problems.push_back(fmt::format("points/{}/bank must lie within -{} and {} degrees, not {}", k,
                                           steepest_bank, steepest_bank, p.bank));
        if (k > 0 && finite(p.position) && finite(points[k - 1].position) &&
            glm::distance(p.position, points[k - 1].position) < shortest_segment)
            problems.push_back(fmt::format("points/{}/position lies within {} m of points/{}: the road has no direction "
                                           "between them", k, shortest_segment, k - 1));
    }
    if (problems.size() != before) return nullptr;
    float chords = 0;
    for (std::size_t k = 1; k < points.size(); ++k) chords += glm::distance(points[k - 1].position, points[k].position);
    if (chords > longest_road) {
        problems.push_back(fmt::format("points: the road runs {:.0f} m from point to point; a road is at most {:.0f} m long",
                                       chords, longest_road));
        return nullptr;
    }

    auto curve = std::make_shared<RoadCurve>();
    // The ends continue straight on, as if a point lay one segment beyond each.
    std::vector<vec3> p;
    p.push_back(2.0f * points[0].position - points[1].position);
    for (const RoadPoint& point : points) p.push_back(point.position);
    p.push_back(2.0f * points.back().position - points[points.size() - 2].position);

    float distance = 0;
    vec3 last = points[0].position;
    curve->samples_.push_back({0, last, points[0].width, points[0].bank, 0});
    curve->point_distances_.push_back(0);
    for (std::size_t seg = 0; seg + 1 < points.size(); ++seg) {
        const Segment segment(p[seg], p[seg + 1], p[seg + 2], p[seg + 3]);
        const float chord = glm::distance(points[seg].position, points[seg + 1].position);
        // A bent segment is longer than its chord; oversample rather than under.
        const int steps = std::max(4, static_cast<int>(std::ceil(chord * 1.6f / sample_spacing)));
        for (int s = 1; s <= steps; ++s) {
            const float u = static_cast<float>(s) / static_cast<float>(steps);
            const vec3 here = s == steps ? points[seg + 1].position : segment.at(u);
            distance += glm::distance(last, here);
            last = here;
            curve->samples_.push_back({distance, here, ease(points[seg].width, points[seg + 1].width, u),
                                       ease(points[seg].bank, points[seg + 1].bank, u), static_cast<int>(seg)});
        }
        curve->point_distances_.push_back(distance);
    }

    auto& samples = curve->samples_;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const vec3 d = samples[std::min(i + 1, samples.size() - 1)].position - samples[i == 0 ? 0 : i - 1].position;
        const float run = glm::length(d);
        if (run > 0 && std::abs(d.y) / run > steepest_grade_sine) {
            problems.push_back(fmt::format("points/{}..points/{}: the road climbs or falls at {:.0f} degrees, steeper than {:.0f}",
                                           samples[i].segment, samples[i].segment + 1,
                                           glm::degrees(std::asin(std::abs(d.y) / run)),
                                           glm::degrees(std::asin(steepest_grade_sine))));
            break;
        }
    }
    // The tightest bend of each segment, measured over a metre of the line either side.
    const int reach = static_cast<int>(std::ceil(1.0f / sample_spacing));
    std::vector<float> tightest(points.size() - 1, INFINITY);
    for (std::size_t i = static_cast<std::size_t>(reach); i + reach < samples.size(); ++i) {
        const vec3 before_dir = samples[i].position - samples[i - reach].position;
        const vec3 after_dir = samples[i + reach].position - samples[i].position;
        if (glm::length(vec2(before_dir.x, before_dir.z)) < 1e-3f || glm::length(vec2(after_dir.x, after_dir.z)) < 1e-3f) continue;
        const float turn = std::abs(wrapped(horizontal_heading(after_dir) - horizontal_heading(before_dir)));
        const float run = (samples[i + reach].distance - samples[i - reach].distance) * 0.5f;
        if (turn < 1e-6f) continue;
        const float radius = run / turn;
        const float needed = samples[i].width * 0.5f + side_reach;
        float& worst = tightest[static_cast<std::size_t>(samples[i].segment)];
        if (radius < needed) worst = std::min(worst, radius);
    }
    for (std::size_t seg = 0; seg < tightest.size(); ++seg)
        if (std::isfinite(tightest[seg]))
            problems.push_back(fmt::format("points/{}..points/{}: the road bends on a radius of {:.1f} m, tighter than its "
                                           "half-width with verges and barriers allows (the inner edge would fold over)",
                                           seg, seg + 1, tightest[seg]));

    const float length = curve->length();
    std::vector<RoadRamp> sorted = ramps;
    for (std::size_t k = 0; k < ramps.size(); ++k) {
        const RoadRamp& r = ramps[k];
        if (!std::isfinite(r.start) || !std::isfinite(r.length) || !std::isfinite(r.height) || !std::isfinite(r.gap)) {
            problems.push_back(fmt::format("ramps/{} holds a value that is not a finite number", k));
            continue;
        }
        if (r.start < 0) problems.push_back(fmt::format("ramps/{}/start must not be below 0, not {}", k, r.start));
        if (r.length <= 0) problems.push_back(fmt::format("ramps/{}/length must be above 0, not {}", k, r.length));
        if (r.gap < 0) problems.push_back(fmt::format("ramps/{}/gap must not be below 0, not {}", k, r.gap));
        if (r.gap > 0 && r.height <= 0)
            problems.push_back(fmt::format("ramps/{}/height must be above 0 for a jump, not {}", k, r.height));
        if (ramp_end(r) > length)
            problems.push_back(fmt::format("ramps/{} ends at {:.1f} m, past the end of the road ({:.1f} m long)", k,
                                           ramp_end(r), length));
    }
    std::sort(sorted.begin(), sorted.end(), [](const RoadRamp& a, const RoadRamp& b) { return a.start < b.start; });
    for (std::size_t k = 1; k < sorted.size(); ++k)
        if (sorted[k].start < ramp_end(sorted[k - 1]))
            problems.push_back(fmt::format("ramps: the ramp at {:.1f} m starts before the one at {:.1f} m has ended",
                                           sorted[k].start, sorted[k - 1].start));
    if (problems.size() != before) return nullptr;
    curve->ramps_ = std::move(sorted);
    curve->bound_blocks();
    return curve;
}

void RoadCurve::bound_blocks() {
    blocks_.clear();
    for (std::size_t first = 0; first + 1 < samples_.size(); first += block_segments) {
        const std::size_t last = std::min(first + block_segments, samples_.size() - 1);
        vec3 low = samples_[first].position, high = low;
        for (std::size_t i = first; i <= last; ++i) {
            low = glm::min(low, samples_[i].position);
            high = glm::max(high, samples_[i].position);
        }
        const vec3 centre = (low + high) * 0.5f;
        float radius = 0;
        for (std::size_t i = first; i <= last; ++i) radius = std::max(radius, glm::distance(centre, samples_[i].position));
        // A segment lies within the sphere round its ends; the slack covers rounding.
        blocks_.push_back({centre, radius * 1.0001f + 1e-3f});
    }
}

RoadCurve::Sample RoadCurve::sample_at(float distance) const {
    distance = std::clamp(distance, 0.0f, length());
    auto it = std::lower_bound(samples_.begin(), samples_.end(), distance,
                               [](const Sample& s, float d) { return s.distance < d; });
    if (it == samples_.begin()) return samples_.front();
    if (it == samples_.end()) return samples_.back();
    const Sample& b = *it;
    const Sample& a = *(it - 1);
    const float span = b.distance - a.distance;
    const float u = span > 0 ? (distance - a.distance) / span : 0;
    return {distance, glm::mix(a.position, b.position, u), a.width + (b.width - a.width) * u,
            a.bank + (b.bank - a.bank) * u, a.segment};
}

float RoadCurve::lift(float distance) const {
    for (const RoadRamp& r : ramps_) {
        if (distance < r.start || distance > ramp_end(r)) continue;
        const float up = std::min((distance - r.start) / r.length, 1.0f);
        if (r.gap > 0) return distance > r.start + r.length ? 0 : r.height * up * up;  // a kicker: flat at its foot, steepest at the lip
        if (distance <= r.start + r.length) return r.height * up * up * (3 - 2 * up);
        const float down = (distance - r.start - r.length) / r.length;
        return r.height * (1 - down * down * (3 - 2 * down));
    }
    return 0;
}

float RoadCurve::lift_slope(float distance) const {
    for (const RoadRamp& r : ramps_) {
        if (distance < r.start || distance > ramp_end(r)) continue;
        if (r.gap > 0) {
            if (distance > r.start + r.length) return 0;
            const float u = (distance - r.start) / r.length;
            return 2 * r.height * u / r.length;
        }
        if (distance <= r.start + r.length) {
            const float u = (distance - r.start) / r.length;
            return 6 * r.height * u * (1 - u) / r.length;
        }
        const float u = (distance - r.start - r.length) / r.length;
        return -6 * r.height * u * (1 - u) / r.length;
    }
    return 0;
}

bool RoadCurve::in_gap(float distance) const {
    for (const RoadRamp& r : ramps_)
        if (r.gap > 0 && distance > r.start + r.length && distance < r.start + r.length + r.gap) return true;
    return false;
}

RoadCurve::Section RoadCurve::section(float distance) const {
    const Sample s = sample_at(distance);
    // The direction over half a metre either side, so it turns smoothly from sample to sample.
    const vec3 ahead = sample_at(distance + 0.5f).position, behind = sample_at(distance - 0.5f).position;
    vec3 flat_dir = ahead - behind;
    if (glm::length(flat_dir) < 1e-6f) flat_dir = vec3(0, 0, 1);
    flat_dir = glm::normalize(flat_dir);
    const float slope = in_gap(distance) ? 0 : lift_slope(distance);
    // The lifted surface's own direction: a ramp tilts it up or down.
    vec3 tangent = glm::normalize(flat_dir + vec3(0, slope * glm::length(vec2(flat_dir.x, flat_dir.z)), 0));
    vec3 right0 = glm::cross(vec3(0, 1, 0), tangent);
    right0 = glm::length(right0) < 1e-6f ? vec3(1, 0, 0) : glm::normalize(right0);
    const vec3 up0 = glm::cross(tangent, right0);
    const float b = glm::radians(s.bank);
    const vec3 right = right0 * std::cos(b) - up0 * std::sin(b);
    const vec3 up = up0 * std::cos(b) + right0 * std::sin(b);
    const float lifted = in_gap(distance) ? 0 : lift(distance);
    return {distance, s.position + vec3(0, lifted, 0), tangent, right, up, s.width, s.bank};
}

std::vector<float> RoadCurve::section_distances(float max_segment, std::vector<float> breaks) const {
    for (const RoadRamp& r : ramps_) {
        breaks.push_back(r.start);
        breaks.push_back(r.start + r.length);
        breaks.push_back(ramp_end(r));
    }
    const float total = length();
    breaks.erase(std::remove_if(breaks.begin(), breaks.end(), [&](float d) { return !(d > 0 && d < total); }), breaks.end());
    std::sort(breaks.begin(), breaks.end());

    // A new section once the line has turned or pitched by a few degrees, or widened. A change of
    // bank twists the quad between two sections, and its two triangles then meet at an angle that
    // grows with the width: banks change in small steps.
    constexpr float turn_limit = glm::radians(4.0f), pitch_limit = glm::radians(1.0f);
    constexpr float bank_limit = 0.4f, width_limit = 0.3f, ramp_step = 1.0f;
    std::vector<float> out{0};
    Section last = section(0);
    std::size_t next_break = 0;
    // Looked at every metre: a bend, crest or bank change shorter than that is not in any road.
    const float step = sample_spacing * 4;
    for (float d = step; d < total; d += step) {
        while (next_break < breaks.size() && breaks[next_break] <= d) {
            if (breaks[next_break] - out.back() > 0.05f) {
                out.push_back(breaks[next_break]);
                last = section(out.back());
            }
            ++next_break;
        }
        const Section here = section(d);
        const vec2 a{last.tangent.x, last.tangent.z}, b{here.tangent.x, here.tangent.z};
        const float turn = glm::length(a) > 1e-6f && glm::length(b) > 1e-6f
                               ? std::abs(wrapped(std::atan2(b.x, b.y) - std::atan2(a.x, a.y)))
                               : 0;
        const float pitch = std::abs(std::asin(std::clamp(here.tangent.y, -1.0f, 1.0f)) -
                                     std::asin(std::clamp(last.tangent.y, -1.0f, 1.0f)));
        const float bank = std::abs(here.bank - last.bank);
        const bool on_ramp = lift(d) != 0 && d - out.back() >= ramp_step;
        if (d - out.back() >= max_segment || turn > turn_limit || pitch > pitch_limit || bank > bank_limit ||
            std::abs(here.width - last.width) > width_limit || on_ramp) {
            out.push_back(d);
            last = here;
        }
    }
    for (; next_break < breaks.size(); ++next_break)
        if (breaks[next_break] - out.back() > 0.05f) out.push_back(breaks[next_break]);
    if (total - out.back() > 0.05f) out.push_back(total);
    else out.back() = total;
    return out;
}

float RoadCurve::nearest_distance(vec3 point, float* how_far) const {
    // Blocks nearest first, so the first one scanned usually holds the answer and the rest fall
    // to their bounds; a point far from the road no longer scans the blocks that happen to come
    // first along it.
    thread_local std::vector<std::pair<float, std::size_t>> order;
    order.clear();
    for (std::size_t block = 0; block < blocks_.size(); ++block)
        order.emplace_back(glm::distance(point, blocks_[block].centre) - blocks_[block].radius, block);
    std::sort(order.begin(), order.end());
    float best = INFINITY, best_distance = 0;
    std::size_t best_segment = samples_.size();
    for (const auto& [nearest_possible, block] : order) {
        // A block wholly further off than the nearest point so far cannot hold a nearer one; the
        // margin keeps rounding from skipping a segment the full scan would have taken.
        if (nearest_possible > best + 1e-3f + best * 1e-4f) break;
        const std::size_t end = std::min((block + 1) * block_segments, samples_.size() - 1);
        for (std::size_t i = block * block_segments + 1; i <= end; ++i) {
            const vec3 a = samples_[i - 1].position, b = samples_[i].position;
            const vec3 ab = b - a;
            const float span = glm::dot(ab, ab);
            const float u = span > 0 ? std::clamp(glm::dot(point - a, ab) / span, 0.0f, 1.0f) : 0;
            const vec3 closest = a + ab * u;
            const float d = glm::distance(point, closest);
            // Of equally near segments the first along the road wins, as a scan from the start finds.
            if (d < best || (d == best && i < best_segment)) {
                best = d;
                best_segment = i;
                best_distance = samples_[i - 1].distance + (samples_[i].distance - samples_[i - 1].distance) * u;
            }
        }
    }
    if (how_far) *how_far = best;
    return best_distance;
}

}  // namespace eng
