/*
 * Turns a mesh collider's corner and index lists into world-space triangles, and registers both
 * lists with the rule that checks them. The conversion leaves out bad triangles silently, while
 * the rule reports them. A collider that breaks the rule can therefore still yield its usable
 * triangles.
 */
#include <fmt/format.h>

#include "platform/physics.hpp"
#include "platform/registration.hpp"

namespace eng {

std::vector<Triangle> MeshCollider::world_triangles() const {
    std::vector<Triangle> out;
    const int count = static_cast<int>(vertices.size());
    // A road's collider shares each corner between several triangles: each corner is placed once,
    // through one matrix rather than the parents' chain walked again for every point.
    const glm::mat4 to_world_matrix = transform().local_to_world();
    std::vector<vec3> placed(vertices.size());
    for (std::size_t v = 0; v < vertices.size(); ++v) placed[v] = vec3(to_world_matrix * glm::vec4(vertices[v], 1));
    out.reserve(triangles.size() / 3);
    // An incomplete last triple is dropped: 7 indexes give two triangles and the seventh is
    // ignored.
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
        int a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        // Indexes are signed and come from data, so both ends are checked before they reach
        // `placed`.
        if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;
        out.push_back({placed[a], placed[b], placed[c]});
    }
    return out;
}

namespace {
// The walk starts at the collider's own transform, so a body on the same object counts as well as
// one on an ancestor.
bool under_rigidbody(const MeshCollider& c) {
    for (const Transform* t = &c.transform(); t; t = t->parent())
        if (t->game_object().get_component<Rigidbody>()) return true;
    return false;
}
}  // namespace

ENG_TYPE_AS(MeshCollider, MeshCollider,
    t.base<Collider>();
    t.field("vertices", &MeshCollider::vertices);
    t.field("triangles", &MeshCollider::triangles);
    t.rule([](const MeshCollider& c, Validation& v) {
        if (c.triangles.empty()) v.fail("triangles must name at least one triangle");
        if (c.triangles.size() % 3 != 0)
            v.fail(fmt::format("triangles must hold three indexes per triangle, not {} indexes", c.triangles.size()));
        for (std::size_t i = 0; i < c.triangles.size(); ++i)
            if (c.triangles[i] < 0 || c.triangles[i] >= static_cast<int>(c.vertices.size())) {
                // Stops at the first bad index, so a broken list gives one message.
                v.fail(fmt::format("triangles/{} is {}, outside the {} vertices", i, c.triangles[i], c.vertices.size()));
                break;
            }
        if (under_rigidbody(c)) v.fail("a mesh collider is static only: it may not sit on or under a Rigidbody");
    }););

}  // namespace eng
