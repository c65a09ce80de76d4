/*
 * Walks a road's cross sections in pairs and stretches quads between each pair, sorting them into
 * meshes for drawing, collision and navigation. A first pass lays surface, verges, barriers and
 * edge lines, a second closes the cut faces at jump gaps and bridges them for navigation, and a
 * third paints the centre dashes from the curve itself. What a stretch holds is decided at its
 * midpoint, which works because sections sit exactly at the ends of gaps and ramps.
 */
#include "engine/roads/road_mesh_builder.hpp"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

// Paint stands this far off the surface, so it never fights the asphalt for the same pixels.
constexpr float paint_lift = 0.02f;
constexpr float edge_line_inset = 0.3f, edge_line_width = 0.15f;
// The first dash starts half a period in, and one that would reach the road's end is dropped: a 20
// m road has dashes from 4 to 7 and from 12 to 15.
constexpr float dash_length = 3, dash_period = 8, dash_width = 0.15f;
// Embankments reach this far below the ground, so no seam of sky shows where they meet it.
constexpr float footing = 0.3f;
constexpr int surface_strips = 4;

struct Corner {
    vec3 position;
    vec3 normal;
};

// Two triangles a-b-c and a-c-d, wound counter-clockwise seen from where `facing` points.
void quad(GeneratedMesh& mesh, Corner a, Corner b, Corner c, Corner d, vec3 facing) {
    // Swapping b and d walks the same outline the other way round, so callers may pass corners in
    // either direction. Only a-b-c is tested, so the corners should lie nearly in one plane.
    if (glm::dot(glm::cross(b.position - a.position, c.position - a.position), facing) < 0) std::swap(b, d);
    const int first = static_cast<int>(mesh.positions.size());
    for (const Corner& k : {a, b, c, d}) {
        mesh.positions.push_back(k.position);
        mesh.normals.push_back(k.normal);
    }
    mesh.triangles.insert(mesh.triangles.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
}

// One normal on all four corners gives a hard-edged face. `facing` need not be unit length, but it
// must not be zero.
void flat_quad(GeneratedMesh& mesh, vec3 a, vec3 b, vec3 c, vec3 d, vec3 facing) {
    const vec3 n = glm::normalize(facing);
    quad(mesh, {a, n}, {b, n}, {c, n}, {d, n}, facing);
}

// Drops the height and normalizes what is left, so (3, 5, 4) gives (0.6, 0, 0.8). A vertical or
// zero vector has no level direction and yields the x axis instead of NaN.
vec3 flat(vec3 v) {
    v.y = 0;
    return glm::length(v) < 1e-6f ? vec3(1, 0, 0) : glm::normalize(v);
}

}  // namespace

// A gap needs its x below its y, or no distance falls inside it.
bool RoadMeshBuilder::barrier_at(float distance) const {
    for (const vec2& gap : style_.barrier_gaps)
        if (distance > gap.x && distance < gap.y) return false;
    return !curve_.in_gap(distance);
}

RoadMeshes RoadMeshBuilder::build() const {
    RoadMeshes out;
    std::vector<float> breaks;
    // Sections at both ends of each barrier gap keep a stretch from straddling one, so its
    // midpoint speaks for all of it.
    for (const vec2& gap : style_.barrier_gaps) {
        breaks.push_back(gap.x);
        breaks.push_back(gap.y);
    }
    const std::vector<float> distances = curve_.section_distances(style_.max_segment, breaks);
    std::vector<RoadCurve::Section> sections;
    sections.reserve(distances.size());
    for (float d : distances) sections.push_back(curve_.section(d));

    // Four corners a quad: the surface's strips, two verges and a barrier's three faces a side, lines.
    const std::size_t quads = sections.size();
    // Quads per stretch, each worth four vertices and six indices. This sets capacity only; end
    // caps and gap faces may push a mesh past it.
    for (auto [mesh, per_section] : {std::pair{&out.surface, surface_strips}, {&out.verges, 4}, {&out.markings, 3},
                                     {&out.barriers, 6}, {&out.navigation, 6}, {&out.solid_verges, 2},
                                     {&out.solid_barriers, 4}}) {
        mesh->positions.reserve(quads * static_cast<std::size_t>(per_section) * 4);
        mesh->normals.reserve(quads * static_cast<std::size_t>(per_section) * 4);
        mesh->triangles.reserve(quads * static_cast<std::size_t>(per_section) * 6);
    }
    auto edge = [&](const RoadCurve::Section& s, float across) { return s.centre + s.right * across; };
    // The foot straight below p, under the ground or under p itself if that is lower: with the
    // ground at 0, a point at 5 goes to -0.3 and one at -2 to -2.3.
    auto bottom = [&](vec3 p) { return vec3(p.x, std::min(style_.ground_level, p.y) - footing, p.z); };

    for (std::size_t i = 0; i + 1 < sections.size(); ++i) {
        const RoadCurve::Section& a = sections[i];
        const RoadCurve::Section& b = sections[i + 1];
        const float middle = (a.distance + b.distance) * 0.5f;
        if (curve_.in_gap(middle)) continue;
        const float ha = a.width * 0.5f, hb = b.width * 0.5f;

        // Strips across rather than one quad: where the bank changes, a quad is twisted and its two
        // triangles meet at an angle that grows with their width.
        for (int strip = 0; strip < surface_strips; ++strip) {
            // Strip bounds are fractions of the half width (-1, -0.5, 0, 0.5, 1), so they follow a
            // road whose width changes between a and b.
            const float from = -1 + 2.0f * static_cast<float>(strip) / surface_strips;
            const float to = -1 + 2.0f * static_cast<float>(strip + 1) / surface_strips;
            quad(out.surface, {edge(a, from * ha), a.up}, {edge(b, from * hb), b.up}, {edge(b, to * hb), b.up},
                 {edge(a, to * ha), a.up}, a.up + b.up);
        }

        for (float side : {-1.0f, 1.0f}) {
            const float va = ha + style_.verge_width, vb = hb + style_.verge_width;
            const vec3 ea = edge(a, side * ha), eb = edge(b, side * hb);
            const vec3 oa = edge(a, side * va), ob = edge(b, side * vb);
            // Kept level even on a banked road, since the embankments drop straight down.
            const vec3 outward = flat(side * (a.right + b.right));
            if (style_.verge_width > 0)
                for (GeneratedMesh* mesh : {&out.verges, &out.solid_verges})
                    quad(*mesh, {ea, a.up}, {eb, b.up}, {ob, b.up}, {oa, a.up}, a.up + b.up);

            const bool wanted = side < 0 ? style_.barrier_left : style_.barrier_right;
            if (wanted && barrier_at(middle)) {
                const float h = style_.barrier_height, t = style_.barrier_thickness;
                // The barrier stands beyond the verge: o is its inner foot, t its inner top, p its
                // outer foot and q its outer top.
                const vec3 ta = oa + a.up * h, tb = ob + b.up * h;
                const vec3 pa = edge(a, side * (va + t)), pb = edge(b, side * (vb + t));
                const vec3 qa = pa + a.up * h, qb = pb + b.up * h;
                for (GeneratedMesh* mesh : {&out.barriers, &out.navigation, &out.solid_barriers}) {
                    flat_quad(*mesh, oa, ob, tb, ta, -outward);
                    flat_quad(*mesh, ta, tb, qb, qa, a.up + b.up);
                }
                // The outer face runs from the top down into the ground, so it doubles as the
                // embankment on this stretch.
                for (GeneratedMesh* mesh : {&out.barriers, &out.navigation})
                    flat_quad(*mesh, qa, qb, bottom(pb), bottom(pa), outward);
                // Ends where a gap in the barrier begins or the barrier stops.
                if (i == 0 || !barrier_at((sections[i - 1].distance + a.distance) * 0.5f))
                    for (GeneratedMesh* mesh : {&out.barriers, &out.navigation, &out.solid_barriers})
                        flat_quad(*mesh, oa, ta, qa, bottom(pa), -a.tangent);
                // The size check comes first, so sections[i + 2] is read only where it exists.
                if (i + 2 == sections.size() || !barrier_at((b.distance + sections[i + 2].distance) * 0.5f))
                    for (GeneratedMesh* mesh : {&out.barriers, &out.navigation, &out.solid_barriers})
                        flat_quad(*mesh, ob, tb, qb, bottom(pb), b.tangent);
            } else {
                flat_quad(out.verges, oa, ob, bottom(ob), bottom(oa), outward);
            }
        }

        if (style_.markings) {
            const vec3 la = a.up * paint_lift, lb = b.up * paint_lift;
            for (float side : {-1.0f, 1.0f}) {
                const float ia = ha - edge_line_inset, ib = hb - edge_line_inset;
                quad(out.markings, {edge(a, side * ia) + la, a.up}, {edge(b, side * ib) + lb, b.up},
                     {edge(b, side * (ib - edge_line_width)) + lb, b.up}, {edge(a, side * (ia - edge_line_width)) + la, a.up},
                     a.up + b.up);
            }
        }
    }

    // Faces under a jump's lip and its landing, so neither floats.
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const RoadCurve::Section& s = sections[i];
        const bool gap_ahead = i + 1 < sections.size() && curve_.in_gap((s.distance + sections[i + 1].distance) * 0.5f);
        const bool gap_behind = i > 0 && curve_.in_gap((sections[i - 1].distance + s.distance) * 0.5f);
        if (!gap_ahead && !gap_behind) continue;
        const float half = s.width * 0.5f + style_.verge_width;
        const vec3 l = edge(s, -half), r = edge(s, half);
        // The lip's face looks forward into the gap and the landing's looks back.
        flat_quad(out.verges, l, r, bottom(r), bottom(l), gap_ahead ? s.tangent : -s.tangent);
        if (gap_ahead) {
            // The planner walks straight over to the landing; the car has to fly it.
            for (std::size_t j = i + 1; j < sections.size(); ++j) {
                // Passes over sections inside the gap until the stretch after j is solid: with
                // sections at 40, 44 and 48 and a gap from 40 to 48, 44 is skipped and 48 is the
                // landing.
                if (j + 1 < sections.size() && curve_.in_gap((sections[j].distance + sections[j + 1].distance) * 0.5f)) continue;
                const RoadCurve::Section& land = sections[j];
                const float hs = s.width * 0.5f, hl = land.width * 0.5f;
                flat_quad(out.navigation, edge(s, -hs), edge(land, -hl), edge(land, hl), edge(s, hs), s.up + land.up);
                break;
            }
        }
    }

    if (style_.markings) {
        const float total = curve_.length();
        for (float d = dash_period * 0.5f; d + dash_length < total; d += dash_period) {
            // A straight dash would cut into a ramp's curved surface.
            bool clear = true;
            for (float at : {d, d + dash_length * 0.5f, d + dash_length})
                clear = clear && !curve_.in_gap(at) && curve_.lift(at) == 0;
            if (!clear) continue;
            const RoadCurve::Section a = curve_.section(d), b = curve_.section(d + dash_length);
            const float w = dash_width * 0.5f;
            quad(out.markings, {a.centre - a.right * w + a.up * paint_lift, a.up}, {b.centre - b.right * w + b.up * paint_lift, b.up},
                 {b.centre + b.right * w + b.up * paint_lift, b.up}, {a.centre + a.right * w + a.up * paint_lift, a.up},
                 a.up + b.up);
        }
    }
    return out;
}

}  // namespace eng
