/*
 * Turns a road's points, ramps and style fields into a curve, and from that into child objects for
 * drawing, collision and navigation. The codecs read and write single points and ramps; range
 * checks come later, in check_style and in the curve's own making. The curve is fetched from a
 * shared cache on first use and kept until invalidate(), and every distance query goes through it.
 * Curve and meshes are in the road's local space, so queries convert between local and world.
 * build() must run again before changed fields show in the child objects.
 */
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/roads/road_curve.hpp"
#include "engine/roads/road_mesh_builder.hpp"
#include "engine/roads/road_shape_cache.hpp"
#include "platform/assets.hpp"
#include "platform/log.hpp"
#include "platform/registration.hpp"
#include "platform/world.hpp"

namespace eng {

using nlohmann::json;

std::string FieldCodec<RoadPoint>::kind() { return "road_point"; }

json FieldCodec<RoadPoint>::dump(const RoadPoint& p) {
    return {{"position", FieldCodec<vec3>::dump(p.position)}, {"width", p.width}, {"bank", p.bank}};
}

// Reads into a temporary and assigns at the end, so p is untouched when anything fails. An absent
// width or bank keeps the value a default RoadPoint has.
std::string FieldCodec<RoadPoint>::load(RoadPoint& p, const json& value, LoadContext& ctx) {
    if (!value.is_object()) return detail::expected("an object {\"position\", \"width\", \"bank\"}", value);
    RoadPoint parsed;
    bool has_position = false;
    for (auto& [key, v] : value.items()) {
        std::string err;
        if (key == "position") {
            err = FieldCodec<vec3>::load(parsed.position, v, ctx);
            has_position = true;
        } else if (key == "width") {
            err = FieldCodec<float>::load(parsed.width, v, ctx);
        } else if (key == "bank") {
            err = FieldCodec<float>::load(parsed.bank, v, ctx);
        } else {
            err = "unknown key (a road point has \"position\", \"width\" and \"bank\")";
        }
        // Joins the key to the error so the text works as a path. A plain "bad" under width
        // becomes "/width: bad", while a nested "/0: bad" under position becomes "/position/0:
        // bad".
        if (!err.empty()) return "/" + key + (err[0] == '/' ? "" : ": ") + err;
    }
    if (!has_position) return "a road point needs a \"position\"";
    p = parsed;
    return {};
}

std::string FieldCodec<RoadRamp>::kind() { return "road_ramp"; }

json FieldCodec<RoadRamp>::dump(const RoadRamp& r) {
    return {{"start", r.start}, {"length", r.length}, {"height", r.height}, {"gap", r.gap}};
}

// Every key is optional here, so an empty object gives a default ramp. Whether the numbers make
// sense, such as a length above 0, is judged when the curve is made.
std::string FieldCodec<RoadRamp>::load(RoadRamp& r, const json& value, LoadContext& ctx) {
    if (!value.is_object()) return detail::expected("an object {\"start\", \"length\", \"height\", \"gap\"}", value);
    RoadRamp parsed;
    for (auto& [key, v] : value.items()) {
        std::string err;
        if (key == "start")
            err = FieldCodec<float>::load(parsed.start, v, ctx);
        else if (key == "length")
            err = FieldCodec<float>::load(parsed.length, v, ctx);
        else if (key == "height")
            err = FieldCodec<float>::load(parsed.height, v, ctx);
        else if (key == "gap")
            err = FieldCodec<float>::load(parsed.gap, v, ctx);
        else
            err = "unknown key (a ramp has \"start\", \"length\", \"height\" and \"gap\")";
        if (!err.empty()) return "/" + key + (err[0] == '/' ? "" : ": ") + err;
    }
    r = parsed;
    return {};
}

namespace {

// How far the road extends past its paved edge, which the curve adds to the half-width when it
// tests for bends that are too tight. One barrier counts for both sides, as a bend may turn either
// way: a verge of 1.5 and a thickness of 0.3 give 1.8 even with just the left barrier. Negative
// sizes count as 0, and check_style reports them.
float side_reach(const Road& road) {
    const bool barriers = road.barrier_left || road.barrier_right;
    return std::max(road.verge_width, 0.0f) + (barriers ? std::max(road.barrier_thickness, 0.0f) : 0.0f);
}

// Problems with the fields that do not concern the curve itself.
void check_style(const Road& road, std::vector<std::string>& problems) {
    // The finite test comes first because NaN would slip through the comparisons. With inclusive
    // false the lower limit itself is refused: a barrier_height of 0 fails, a verge_width of 0
    // passes.
    auto within = [&](const char* name, float value, float least, bool inclusive, float most) {
        if (!std::isfinite(value) || (inclusive ? value < least : value <= least) || value > most)
            problems.push_back(fmt::format("{} must be {} {} and at most {}, not {}", name, inclusive ? "at least" : "above",
                                           least, most, value));
    };
    within("verge_width", road.verge_width, 0, true, 100);
    within("barrier_height", road.barrier_height, 0, false, 50);
    within("barrier_thickness", road.barrier_thickness, 0, false, 50);
    within("max_segment", road.max_segment, 0.5f, true, 1000);
    within("ground_level", road.ground_level, -1e5f, true, 1e5f);
}

}  // namespace

// Returns null when the data is refused. curve_tried_ remembers a failed attempt too, so a bad
// road does not go back to the cache on every query. Later changes to points, ramps, verge or
// barriers go unnoticed until invalidate().
const RoadCurve* Road::curve() const {
    if (!curve_tried_) {
        curve_tried_ = true;
        curve_ = RoadShapeCache::curve(points, ramps, side_reach(*this)).curve;
    }
    return curve_.get();
}

// Pointers got from curve() should not be kept across this call, since it gives up the road's
// share of the curve.
void Road::invalidate() {
    curve_.reset();
    curve_tried_ = false;
}

float Road::length() const {
    const RoadCurve* c = curve();
    return c ? c->length() : 0;
}

// Distances outside the road are clamped to its ends. Without a curve the frame is the object's
// own transform, with width 0 and not on the surface.
RoadFrame Road::frame_at(float distance) const {
    const RoadCurve* c = curve();
    if (!c) return {transform().position(), transform().forward(), transform().right(), transform().up(), 0, false};
    const RoadCurve::Section s = c->section(std::clamp(distance, 0.0f, c->length()));
    const glm::mat4 m = transform().local_to_world();
    // The 3x3 part drops the translation, which must not affect directions. Scale can stretch
    // them, so they are normalized again; one squashed to zero length stays as it was locally.
    const glm::mat3 turn(m);
    auto direction = [&](vec3 v) {
        const vec3 w = turn * v;
        return glm::length(w) > 0 ? glm::normalize(w) : v;
    };
    // The width grows with the scale across the road: a flat 8 m road along z with an x scale of 2
    // reports 16.
    return {vec3(m * glm::vec4(s.centre, 1)), direction(s.tangent), direction(s.right), direction(s.up),
            s.width * glm::length(turn * s.right), !c->in_gap(distance)};
}

// The search runs in local space and returns a local distance along the road. how_far is measured
// again in world space from frame_at, because the curve's own figure would ignore both the scale
// and the lift of ramps.
float Road::nearest_distance(vec3 world_point, float* how_far) const {
    const RoadCurve* c = curve();
    if (!c) {
        if (how_far) *how_far = glm::distance(world_point, transform().position());
        return 0;
    }
    const float along = c->nearest_distance(transform().inverse_transform_point(world_point), nullptr);
    if (how_far) *how_far = glm::distance(world_point, frame_at(along).point);
    return along;
}

// Offsets are taken along the frame's own right and up, so a banked road is tested in its tilted
// plane. With a width of 8 and a reach of 0.5, a point 3.9 to the side and 0.2 above counts, and
// one 4.1 to the side does not. Points up to 0.1 below still count, and a jump's gap never does.
bool Road::on_surface(vec3 world_point, float reach) const {
    if (!curve()) return false;
    const RoadFrame f = frame_at(nearest_distance(world_point));
    const vec3 off = world_point - f.point;
    const float above = glm::dot(off, f.up);
    return f.on_surface && std::abs(glm::dot(off, f.right)) <= f.width * 0.5f && above >= -0.1f && above <= reach;
}

std::vector<vec3> Road::polyline(float spacing) const {
    std::vector<vec3> out;
    const RoadCurve* c = curve();
    if (!c) return out;
    const float total = c->length();
    // Rounding up keeps the steps no longer than asked, and the floor of 0.1 guards against a zero
    // or negative spacing. A 25 m road at spacing 10 gets 3 steps of about 8.33 m, so 4 points
    // with both ends included.
    const int steps = std::max(1, static_cast<int>(std::ceil(total / std::max(spacing, 0.1f))));
    const glm::mat4 m = transform().local_to_world();
    for (int i = 0; i <= steps; ++i) {
        const float d = total * static_cast<float>(i) / static_cast<float>(steps);
        out.push_back(vec3(m * glm::vec4(c->section(d).centre, 1)));
    }
    return out;
}

namespace {

MaterialRef material_or(const MaterialRef& chosen, const char* fallback) {
    if (chosen) return chosen;
    std::string error;
    return Assets::get_as<Material>("material", fallback, error);
}

}  // namespace

// Can be called repeatedly: the old parts go first, and invalidate() makes the curve follow the
// current fields. A refused road ends up with no parts, though its curve still answers queries if
// only the style was at fault.
void Road::build() {
    for (ObjectRef& part : parts_)
        if (part) world().destroy(*part);
    parts_.clear();
    triangles_built_ = 0;
    invalidate();
    const RoadCurve* c = curve();
    std::vector<std::string> problems;
    check_style(*this, problems);
    if (!c || !problems.empty()) {
        Log::error(fmt::format("road \"{}\" is not built: its data is refused (the scene check names the problem)",
                               game_object().path()));
        return;
    }
    // Materials are left out because they do not shape the meshes. A new field that does must be
    // copied here to have an effect.
    RoadStyle style;
    style.verge_width = verge_width;
    style.barrier_left = barrier_left;
    style.barrier_right = barrier_right;
    style.barrier_height = barrier_height;
    style.barrier_thickness = barrier_thickness;
    style.barrier_gaps = barrier_gaps;
    style.markings = markings;
    style.ground_level = ground_level;
    style.max_segment = max_segment;
    // curve_ was filled by the curve() call above and is not null here. The renderers get pointers
    // into this one object that share its ownership, so the whole set lives while one of them is
    // held.
    const std::shared_ptr<const RoadMeshes> meshes = RoadShapeCache::meshes(curve_, style);

    // Children are made whole before any of them is switched on, so physics never sees an
    // empty collider.
    World::CreationBatch batch(world());
    // mesh is what is drawn and solid what is collided with; they may differ. An empty mesh makes
    // no child at all, whatever solid holds.
    auto part = [&](const char* name, const GeneratedMesh& mesh, const MaterialRef& material, const GeneratedMesh* solid,
                    bool walkable) {
        if (mesh.triangles.empty()) return;
        GameObject& child = world().create_object(name, &transform());
        child.set_active(false);
        parts_.emplace_back(child);
        // Three indices make a triangle, so 36 entries add 12. The navigation mesh is not counted.
        triangles_built_ += static_cast<int>(mesh.triangles.size() / 3);
        if (solid && !solid->triangles.empty()) {
            auto& collider = child.add_component<RoadCollider>();
            collider.walkable = walkable;
            collider.vertices = solid->positions;
            collider.triangles = solid->triangles;
        }
        auto& renderer = child.add_component<MeshRenderer>();
        renderer.shape = "mesh";
        renderer.set_material(material);
        // Shares the cached meshes, so every load of the same road draws one upload.
        renderer.set_generated_mesh(std::shared_ptr<const GeneratedMesh>(meshes, &mesh));
        child.set_active(true);
    };
    // The surface collides with the very mesh it draws and is the one walkable part. Markings pass
    // no solid, so they are only drawn.
    part("Surface", meshes->surface, material_or(surface_material, "Road"), &meshes->surface, true);
    part("Verges", meshes->verges, material_or(verge_material, "Verge"), &meshes->solid_verges, false);
    part("Markings", meshes->markings, material_or(marking_material, "RoadLine"), nullptr, false);
    part("Barriers", meshes->barriers, material_or(barrier_material, "Concrete"), &meshes->solid_barriers, false);
    // Has no renderer or collider, so it does not go through part(), but it joins parts_ to be
    // destroyed on the next build.
    if (!meshes->navigation.triangles.empty()) {
        GameObject& child = world().create_object("Navigation", &transform());
        child.set_active(false);
        parts_.emplace_back(child);
        auto& nav = child.add_component<RoadNavSurface>();
        nav.shape = "mesh";
        nav.vertices = meshes->navigation.positions;
        nav.triangles = meshes->navigation.triangles;
        child.set_active(true);
    }
}

struct RoadFields {
    static void describe(TypeBuilder<Road>& t) {
        t.field("points", &Road::points);
        t.field("ramps", &Road::ramps);
        t.field("verge_width", &Road::verge_width);
        t.field("barrier_left", &Road::barrier_left);
        t.field("barrier_right", &Road::barrier_right);
        t.field("barrier_height", &Road::barrier_height);
        t.field("barrier_thickness", &Road::barrier_thickness);
        t.field("barrier_gaps", &Road::barrier_gaps);
        t.field("markings", &Road::markings);
        t.field("ground_level", &Road::ground_level);
        t.field("max_segment", &Road::max_segment);
        t.field("surface_material", &Road::surface_material);
        t.field("verge_material", &Road::verge_material);
        t.field("marking_material", &Road::marking_material);
        t.field("barrier_material", &Road::barrier_material);
        t.state("triangles_built", &Road::triangles_built_);
        t.derived("length", &Road::length);
        // Repeats the checks that stop build(), with the same arguments to the cache, and adds the
        // barrier gaps. Problems are gathered first so that one run reports them all.
        t.rule([](const Road& road, Validation& v) {
            std::vector<std::string> problems;
            check_style(road, problems);
            const RoadShapeCache::Curve shape = RoadShapeCache::curve(road.points, road.ramps, side_reach(road));
            problems.insert(problems.end(), shape.problems.begin(), shape.problems.end());
            // Gaps are measured against the curve's length, so they wait until there is a curve.
            const RoadCurve* curve = shape.curve.get();
            if (curve)
                for (std::size_t k = 0; k < road.barrier_gaps.size(); ++k) {
                    const vec2 g = road.barrier_gaps[k];
                    // The negated comparison also catches NaN and empty gaps. On a 40 m road [0,
                    // 40] passes, while [5, 5] and [30, 45] fail.
                    if (!(g.x < g.y) || g.x < 0 || g.y > curve->length())
                        problems.push_back(fmt::format("barrier_gaps/{} is [{}, {}]: a gap runs from a lower to a higher "
                                                       "distance within the road's {:.1f} m", k, g.x, g.y, curve->length()));
                }
            for (auto& p : problems) v.fail(p);
        });
    }
};

ENG_TYPE_AS(Road, Road, RoadFields::describe(t););

// Built by a road, never read from a file: their thousands of corners stay out of scene files
// and the state dump, which shows the colliders' other fields.
ENG_TYPE_AS(RoadCollider, RoadCollider,
    t.base<Collider>();
    t.rule([](const RoadCollider&, Validation& v) { v.fail("is built by a Road when the scene loads; scene data cannot place one"); }););

ENG_TYPE_AS(RoadNavSurface, RoadNavSurface,
    t.rule([](const RoadNavSurface&, Validation& v) { v.fail("is built by a Road when the scene loads; scene data cannot place one"); }););

// Explicit instantiation emits these codecs' members here, where the FieldCodec functions are
// defined.
template struct ErasedCodec<RoadPoint>;
template struct ErasedCodec<RoadRamp>;

}  // namespace eng
