// What colliders offer to others: their world geometry as outward-wound triangles, and the rules
// that refuse bad scene data.
#include <glm/gtc/quaternion.hpp>

#include "physics_fixture.hpp"
#include "platform/math.hpp"
#include "platform/reflect.hpp"

namespace {

using eng::vec3;

class Geometry : public PhysicsWorld {};

// Every triangle faces away from `inside`, and every vertex lies within `reach` of it.
void expect_closed_around(const std::vector<eng::Triangle>& tris, vec3 inside, float min_reach, float max_reach,
                          const char* what) {
    // An empty list would pass the loop below without checking anything.
    ASSERT_FALSE(tris.empty()) << what;
    for (const auto& t : tris) {
        // For corners in counter-clockwise order seen from outside, this cross product points
        // outwards. Comparing it with the direction from `inside` to the centroid works for convex
        // shapes around that point, such as the ones tested here.
        vec3 normal = glm::cross(t.b - t.a, t.c - t.a);
        vec3 centroid = (t.a + t.b + t.c) / 3.0f;
        EXPECT_GT(glm::dot(normal, centroid - inside), 0) << what << ": a triangle faces inwards";
        for (vec3 p : {t.a, t.b, t.c}) {
            // Equal limits demand that every vertex lies at one distance, as for a box's corners
            // or a sphere; the small tolerance absorbs rounding.
            float d = glm::length(p - inside);
            EXPECT_GE(d, min_reach - 1e-3f) << what;
            EXPECT_LE(d, max_reach + 1e-3f) << what;
        }
    }
}

TEST_F(Geometry, ShapesGiveTheirSurfaceInWorldSpace) {
    auto& parent = object("parent", vec3(10, 0, 0));
    parent.transform().set_local_scale(vec3(2));
    auto& crate = object("crate", vec3(10, 0, 0), &parent);
    // Turning about y changes neither the upward offset of the centre nor the distance of the
    // corners from it, so the expected values stay simple.
    crate.transform().set_rotation(eng::math::euler(vec3(0, 45, 0)));
    auto& c = box(crate, vec3(1, 2, 3));
    // Changed after the box has been created, so world_triangles() must read the field when it is
    // called.
    c.center = vec3(0, 1, 0);  // local: two units up once scaled
    auto tris = c.world_triangles();
    // Six faces of two triangles each.
    EXPECT_EQ(tris.size(), 12u);
    vec3 centre(10, 2, 0);
    // Half extents 1, 2, 3 after the scale: corners lie sqrt(14) from the centre.
    expect_closed_around(tris, centre, std::sqrt(14.0f), std::sqrt(14.0f), "box");

    auto& ball = sphere_at("ball", vec3(0, 5, 0), 1.5f);
    expect_closed_around(ball.world_triangles(), vec3(0, 5, 0), 1.5f, 1.5f, "sphere");

    auto& pill_object = object("pill", vec3(0, 0, -5));
    eng::CapsuleCollider* pill = nullptr;
    {
        // Ends with this block, so the radius and height are set before the capsule enters the
        // physics world; the pointer outside the block keeps the capsule within reach.
        eng::World::CreationBatch batch(world);
        pill = &pill_object.add_component<eng::CapsuleCollider>();
        pill->radius = 0.5f;
        pill->height = 3;
    }
    auto pill_tris = pill->world_triangles();
    // The sides lie one radius (0.5) from the centre and the tips of the caps half the height
    // (1.5) away; all other vertices fall between.
    expect_closed_around(pill_tris, vec3(0, 0, -5), 0.5f, 1.5f, "capsule");
    float top = -1e9f;
    // If the caps were added on top of the height, the highest point would be 1.5 + 0.5 = 2.
    for (auto& t : pill_tris) top = std::max({top, t.a.y, t.b.y, t.c.y});
    EXPECT_NEAR(top, 1.5f, 1e-4f) << "the capsule's height includes its caps";
}

TEST_F(Geometry, MeshTrianglesFollowTheObjectAndSkipBadIndexes) {
    auto& ground = object("ground", vec3(0, -1, 0));
    ground.transform().set_local_scale(vec3(10, 1, 10));
    // Stays open until the test ends, so the triangles are asked for before the mesh enters the
    // physics world.
    eng::World::CreationBatch batch(world);
    auto& m = ground.add_component<eng::MeshCollider>();
    m.vertices = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}};
    // The second triangle names vertex 7 of a three-vertex mesh and must be dropped whole, while
    // the first one survives.
    m.triangles = {0, 2, 1, 0, 1, 7};
    auto tris = m.world_triangles();
    ASSERT_EQ(tris.size(), 1u);
    // Vertex (-1, 0, -1) is scaled by (10, 1, 10) and lowered by 1. The second corner comes from
    // index 2, which shows that the winding of the data is kept.
    EXPECT_EQ(tris[0].a, vec3(-10, -1, -10));
    EXPECT_EQ(tris[0].b, vec3(10, -1, 10));
}

TEST_F(Geometry, BakerSeesEveryEnabledColliderWithItsWalkableFlag) {
    auto& road = box_at("road", vec3(0), vec3(10, 1, 10));
    road.walkable = true;
    auto& wall = box_at("wall", vec3(0, 0, 20));
    // A trigger is not solid to rays, yet it is still listed here; the disabled wall is not.
    box_at("gate", vec3(5, 0, 0), vec3(1), true);
    wall.set_enabled(false);
    auto all = eng::physics::colliders(world);
    ASSERT_EQ(all.size(), 2u);
    // The list follows the order of creation: the road first, then the gate.
    EXPECT_EQ(all[0], &road);
    EXPECT_TRUE(all[0]->walkable);
    EXPECT_EQ(all[1]->game_object().name(), "gate");
}

// ---- scene-data rules ----

struct Problems : eng::Validation {
    std::vector<std::string> found;
    void fail(std::string rule) override { found.push_back(std::move(rule)); }
};

// Walks from the component's own type up through its base types, so rules registered on a shared
// base such as Collider are checked as well.
std::vector<std::string> check(const eng::Component& c) {
    Problems problems;
    for (const eng::TypeInfo* t = &c.type(); t; t = t->base())
        for (auto& rule : t->rules) rule(c, problems);
    return problems.found;
}

class Rules : public PhysicsWorld {};

TEST_F(Rules, BadSizesAndRangesAreNamed) {
    eng::GameObject* o = nullptr;  // a fresh object per case
    struct Case {
        const char* what;
        // Creation is put off until the loop has pointed `o` at a new object, which the lambdas
        // see through their reference capture. They spell out the reference return type because a
        // deduced one would return the component by value.
        std::function<eng::Component&()> make;
        const char* problem;  // "" when the data is fine
    };
    const std::vector<Case> cases = {
        {"box ok", [&]() -> eng::Component& { return o->add_component<eng::BoxCollider>(); }, ""},
        {"flat box", [&]() -> eng::Component& { auto& b = o->add_component<eng::BoxCollider>(); b.size.y = 0; return b; }, "size must be greater than 0"},
        {"layer 32", [&]() -> eng::Component& { auto& b = o->add_component<eng::BoxCollider>(); b.layer = 32; return b; }, "layer must lie in 0..31"},
        {"sphere 0", [&]() -> eng::Component& { auto& s = o->add_component<eng::SphereCollider>(); s.radius = 0; return s; }, "radius must be greater than 0"},
        {"capsule -1", [&]() -> eng::Component& { auto& c = o->add_component<eng::CapsuleCollider>(); c.height = -1; return c; }, "height must be greater than 0"},
        {"massless", [&]() -> eng::Component& { auto& b = o->add_component<eng::Rigidbody>(); b.mass = 0; return b; }, "mass must be greater than 0"},
        {"drag 2", [&]() -> eng::Component& { auto& b = o->add_component<eng::Rigidbody>(); b.drag = 2; return b; }, "drag must lie in 0..1"},
        {"empty mesh", [&]() -> eng::Component& { return o->add_component<eng::MeshCollider>(); }, "at least one triangle"},
        {"ragged mesh", [&]() -> eng::Component& {
             auto& m = o->add_component<eng::MeshCollider>();
             m.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
             // Every index is in range, so the count of four is the only thing wrong.
             m.triangles = {0, 1, 2, 0};
             return m; }, "three indexes per triangle"},
        {"mesh index out", [&]() -> eng::Component& {
             auto& m = o->add_component<eng::MeshCollider>();
             m.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
             // Three vertices allow indexes 0 to 2; the message names the position in the list (2)
             // and the value found there (3).
             m.triangles = {0, 1, 3};
             return m; }, "triangles/2 is 3, outside the 3 vertices"},
    };
    eng::LogCapture quiet;
    for (const auto& c : cases) {
        // Must come before make(), which adds its component to whatever `o` points at.
        o = &object(c.what, vec3(0));
        auto problems = check(c.make());
        if (std::string(c.problem).empty()) {
            EXPECT_TRUE(problems.empty()) << c.what << ": " << (problems.empty() ? "" : problems[0]);
        } else {
            // Each bad case breaks exactly one rule, so a second message means that a rule fires
            // where it should not. ASSERT also guards the access to problems[0].
            ASSERT_EQ(problems.size(), 1u) << c.what;
            EXPECT_NE(problems[0].find(c.problem), std::string::npos) << c.what << ": " << problems[0];
        }
    }
}

TEST_F(Rules, MeshColliderIsStaticOnly) {
    auto& car = object("car", vec3(0));
    body(car);
    // The body is on the parent and the mesh on the child, so the rule has to look up the
    // hierarchy and not just at the mesh's own object.
    auto& chassis = object("chassis", vec3(0), &car);
    eng::LogCapture log;
    eng::World::CreationBatch batch(world);
    auto& m = chassis.add_component<eng::MeshCollider>();
    // The mesh data is valid, which leaves the body above it as the one thing to report.
    m.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    m.triangles = {0, 1, 2};
    auto problems = check(m);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("static only"), std::string::npos);
}

TEST_F(Rules, ColliderTypesAreKnownToSceneFilesByName) {
    for (const char* name : {"BoxCollider", "SphereCollider", "CapsuleCollider", "MeshCollider", "Rigidbody"}) {
        const eng::TypeInfo* t = eng::TypeRegistry::find(name);
        ASSERT_NE(t, nullptr) << name;
        // Scene files refer to components by name, so each entry needs a factory as well as a
        // type.
        ASSERT_TRUE(t->create) << name;
        if (std::string(name) != "Rigidbody") {
            EXPECT_TRUE(t->is_a("Collider")) << name;
            // The lookup starts from the concrete type, so a field shared by all colliders must be
            // found there too.
            EXPECT_NE(t->find_field("is_trigger"), nullptr) << name;
        }
    }
}

}  // namespace
