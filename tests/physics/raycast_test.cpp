// Ray queries: nearest solid collider within the length, the struck object, point, normal and
// distance, and the layer and ignore options.
#include <glm/gtc/epsilon.hpp>

#include "physics_fixture.hpp"

namespace {

using eng::vec3;

class Rays : public PhysicsWorld {};

TEST_F(Rays, NearestOfSeveralCollidersIsStruckWithPointNormalAndDistance) {
    // The farthest box is created first and the nearest second, so neither the first nor the last
    // one created is the right answer.
    box_at("far", vec3(0, 0, 30));
    box_at("near", vec3(0, 0, 10), vec3(2));
    box_at("middle", vec3(0, 0, 20));
    eng::RaycastHit hit;
    ASSERT_TRUE(ray(vec3(0), vec3(0, 0, 1), 100, hit));
    EXPECT_EQ(hit.object->name(), "near");
    EXPECT_EQ(hit.collider, hit.object->get_component<eng::BoxCollider>());
    // The near box is 2 units deep and centred at z = 10, so its front face is at z = 9 and its
    // normal points back at the origin (-z).
    EXPECT_NEAR(hit.distance, 9, 0.02);
    EXPECT_NEAR(hit.point.z, 9, 0.02);
    EXPECT_NEAR(hit.normal.z, -1, 1e-3);
}

TEST_F(Rays, EveryShapeIsStruckOnItsSurface) {
    struct Case {
        const char* what;
        float expected_distance;
    };
    // Each shape's surface facing the ray lies 4 units in front of the origin.
    box_at("box", vec3(0, 0, 5), vec3(2));
    sphere_at("sphere", vec3(10, 0, 5), 1);
    {
        auto& o = object("capsule", vec3(20, 0, 5));
        eng::World::CreationBatch batch(world);
        auto& c = o.add_component<eng::CapsuleCollider>();
        c.radius = 1;
        c.height = 6;
    }
    {
        auto& o = object("mesh", vec3(30, 0, 4));
        eng::World::CreationBatch batch(world);
        auto& m = o.add_component<eng::MeshCollider>();
        // This winding gives a normal along +z, the way the ray travels, so the flat mesh is
        // struck from its back side as well.
        m.vertices = {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}};
        m.triangles = {0, 1, 2};
    }
    // The order must match the placement above, because the ray moves 10 units along x for each
    // case: 0, 10, 20, 30.
    const Case cases[] = {{"box", 4}, {"sphere", 4}, {"capsule", 4}, {"mesh", 4}};
    float x = 0;
    for (const auto& c : cases) {
        // A new hit for each shape, so no result can be left over from the one before.
        eng::RaycastHit hit;
        ASSERT_TRUE(ray(vec3(x, 0, 0), vec3(0, 0, 1), 50, hit)) << c.what;
        EXPECT_EQ(hit.object->name(), c.what);
        EXPECT_NEAR(hit.distance, c.expected_distance, 0.05) << c.what;
        x += 10;
    }
    // A height of 6 reaches from y = -3 to 3, so a ray at 2.5 still meets the upper cap and one at
    // 3.5 passes over it.
    EXPECT_EQ(struck(vec3(20, 2.5f, 0), vec3(0, 0, 1), 50), "capsule") << "the capsule stands along y";
    EXPECT_EQ(struck(vec3(20, 3.5f, 0), vec3(0, 0, 1), 50), "") << "and ends at half its height";
}

TEST_F(Rays, LengthAndDirectionLimitTheQuery) {
    box_at("wall", vec3(0, 0, 10), vec3(2));  // front face at z = 9
    struct Case {
        vec3 origin, direction;
        float length;
        const char* expected;
    };
    // The first two lengths bracket the front face at 9. A zero direction and a zero or negative
    // length are plain misses, not errors. The last ray comes from behind and meets the back face
    // at z = 11.
    const Case cases[] = {
        {vec3(0), vec3(0, 0, 1), 8.9f, ""},
        {vec3(0), vec3(0, 0, 1), 9.1f, "wall"},
        {vec3(0), vec3(0, 0, 7), 9.1f, "wall"},  // an unnormalised direction is only a direction
        {vec3(0), vec3(0, 0, -1), 100, ""},
        {vec3(0), vec3(0), 100, ""},
        {vec3(0), vec3(0, 0, 1), 0, ""},
        {vec3(0), vec3(0, 0, 1), -5, ""},
        {vec3(0, 0, 20), vec3(0, 0, -1), 100, "wall"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(struck(c.origin, c.direction, c.length), c.expected)
            << "direction z " << c.direction.z << ", length " << c.length;
}

TEST_F(Rays, MissLeavesTheHitUntouched) {
    eng::RaycastHit hit;
    // A marker value: had the failed query written to the result, the 123 would be gone.
    hit.distance = 123;
    EXPECT_FALSE(ray(vec3(0), vec3(1, 0, 0), 10, hit));
    EXPECT_EQ(hit.distance, 123);
    EXPECT_EQ(hit.object, nullptr);
}

TEST_F(Rays, TriggersAndDisabledCollidersAreNotStruck) {
    // A trigger placed in front of the solid boxes; the ray has to pass through it to reach the
    // door.
    box_at("gate", vec3(0, 0, 5), vec3(2), true);
    auto& door = box_at("door", vec3(0, 0, 10), vec3(2));
    box_at("back", vec3(0, 0, 20), vec3(2));
    EXPECT_EQ(struck(vec3(0), vec3(0, 0, 1), 100), "door");
    door.set_enabled(false);
    EXPECT_EQ(struck(vec3(0), vec3(0, 0, 1), 100), "back") << "at once, not only after a step";
    door.set_enabled(true);
    EXPECT_EQ(struck(vec3(0), vec3(0, 0, 1), 100), "door");
    // Deactivating the whole object must hide its collider just as disabling the collider itself
    // does, again without a step.
    door.game_object().set_active(false);
    EXPECT_EQ(struck(vec3(0), vec3(0, 0, 1), 100), "back");
}

TEST_F(Rays, ChildColliderOfABodyReportsTheBodysObject) {
    auto& car = object("car", vec3(0, 0, 10));
    body(car, true);
    auto& turret = object("turret", vec3(0, 0, 10), &car);
    box(turret);
    auto& bolt = object("bolt", vec3(0, 0, 10), &turret);
    // The bolt is small enough to lie wholly inside the turret's box, so the turret's front face
    // is always met first.
    box(bolt, vec3(0.2f));
    eng::RaycastHit hit;
    ASSERT_TRUE(ray(vec3(0), vec3(0, 0, 1), 100, hit));
    // The two fields answer different questions: `object` is the one that holds the body,
    // `collider` is the shape that was met.
    EXPECT_EQ(hit.object, &car);
    EXPECT_EQ(hit.collider->game_object().name(), "turret");

    // Without the body, each collider is struck as itself.
    car.get_component<eng::Rigidbody>()->set_enabled(false);
    ASSERT_TRUE(ray(vec3(0), vec3(0, 0, 1), 100, hit));
    EXPECT_EQ(hit.object->name(), "turret");
}

TEST_F(Rays, LayerMaskAndIgnoredObjectAreSkipped) {
    auto& own = object("own car", vec3(0, 0, 2));
    body(own, true);
    auto& own_hull = object("own hull", vec3(0, 0, 2), &own);
    box(own_hull);
    box_at("glass", vec3(0, 0, 6)).layer = 4;
    box_at("enemy", vec3(0, 0, 10));
    // The glass's layer is read when it enters the physics world; re-enter it.
    auto& glass = *world.find_path("glass")->get_component<eng::BoxCollider>();
    glass.set_enabled(false);
    glass.set_enabled(true);

    eng::physics::RayQuery skip_own;
    // Names the object with the body, while the shape in the way belongs to its child; ignoring an
    // object has to cover the colliders of its body too.
    skip_own.ignore = &own;
    // Copied from skip_own, so the own car stays ignored and the glass is skipped as well, which
    // leaves the enemy.
    eng::physics::RayQuery skip_glass = skip_own;
    // Clears bit 4 and keeps the other 31 layers.
    skip_glass.layer_mask = ~(1u << 4);
    eng::physics::RayQuery only_glass;
    // Without an ignored object the own hull is still passed over, because its layer is not in the
    // mask.
    only_glass.layer_mask = 1u << 4;

    EXPECT_EQ(struck(vec3(0), vec3(0, 0, 1), 100), "own car");
    EXPECT_EQ(struck(vec3(0), vec3(0, 0, 1), 100, skip_own), "glass");
    EXPECT_EQ(struck(vec3(0), vec3(0, 0, 1), 100, skip_glass), "enemy");
    EXPECT_EQ(struck(vec3(0), vec3(0, 0, 1), 100, only_glass), "glass");
}

TEST(RaysWithoutPhysics, QueryMissesWhenNoPhysicsWorldRuns) {
    // No physics system is added, so both queries have to answer "nothing" by themselves and not
    // rely on a backend.
    eng::World world;
    eng::RaycastHit hit;
    EXPECT_FALSE(eng::physics::raycast(world, eng::physics::RayQuery{}, hit));
    EXPECT_TRUE(eng::physics::colliders(world).empty());
}

}  // namespace
