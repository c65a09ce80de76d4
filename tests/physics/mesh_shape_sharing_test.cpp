// Mesh colliders with the same corners share one finished shape, across worlds too: a level
// loaded again finds its road colliders already built. The shape must stay right for every
// world holding it and follow what changes the corners (the object's scale), not what moves them.
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletCollisionCommon.h>

#include <memory>
#include <vector>

#include "engine/physics/mesh_shape_cache.hpp"
#include "physics_fixture.hpp"

namespace {

using eng::vec3;

struct GroundWorld {
    eng::World world;
    eng::GameObject* ground = nullptr;

    GroundWorld(vec3 position, vec3 scale) {
        world.add_system(std::make_unique<eng::BulletPhysics>(world));
        eng::World::CreationBatch batch(world);
        ground = &world.create_object("ground");
        ground->transform().set_position(position);
        ground->transform().set_local_scale(scale);
        auto& mesh = ground->add_component<eng::MeshCollider>();
        mesh.vertices = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
        mesh.triangles = {0, 2, 1, 0, 3, 2};
    }

    // Where a ray straight down from 5 m over (x, z) meets the ground, if it does.
    bool hits(float x, float z, float& height) {
        eng::physics::sync_transforms(world);
        eng::physics::RayQuery q;
        q.origin = {x, 5, z};
        q.direction = {0, -1, 0};
        q.max_distance = 20;
        eng::RaycastHit hit;
        if (!eng::physics::raycast(world, q, hit)) return false;
        height = hit.point.y;
        return hit.object == ground;
    }
};

TEST(MeshShapeSharing, SameCornersShareOneShapeThatOutlivesTheWorldThatBuiltIt) {
    eng::MeshShapeCache::clear();
    auto first = std::make_unique<GroundWorld>(vec3(0), vec3(1));
    GroundWorld second(vec3(0), vec3(1));
    EXPECT_EQ(eng::MeshShapeCache::built(), 1) << "the second world found the first one's shape";

    first.reset();
    float height = 0;
    ASSERT_TRUE(second.hits(0.5f, -0.5f, height)) << "the shared shape lives on with the world still using it";
    EXPECT_NEAR(height, 0, 1e-4f);
    EXPECT_FALSE(second.hits(1.5f, 0, height));
}

TEST(MeshShapeSharing, ScaleMakesAShapeOfItsOwnWhilePositionDoesNot) {
    eng::MeshShapeCache::clear();
    GroundWorld plain(vec3(0), vec3(1));
    GroundWorld wide(vec3(0), vec3(3, 1, 3));
    GroundWorld moved(vec3(10, 2, 0), vec3(1));
    EXPECT_EQ(eng::MeshShapeCache::built(), 2);

    struct Case {
        const char* what;
        GroundWorld& world;
        float x, z;
        bool hit;
        float height;
    } cases[] = {
        {"scaled, inside its wider corners", wide, 2.5f, 2.5f, true, 0},
        {"scaled, beyond them", wide, 3.5f, 0, false, 0},
        {"unscaled, where only the scaled one reaches", plain, 2.5f, 2.5f, false, 0},
        {"moved, at its new place", moved, 10.5f, 0.5f, true, 2},
        {"moved, at the old place", moved, 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        float height = -100;
        EXPECT_EQ(c.world.hits(c.x, c.z, height), c.hit) << c.what;
        if (c.hit) {
            EXPECT_NEAR(height, c.height, 1e-4f) << c.what;
        }
    }
}

// The cache hands Bullet the corners' bounds rather than letting the shape walk every triangle
// for them; a bound that missed a corner would quantise the tree over too small a box and lose
// hits near that edge. Each extreme here is reached by a different triangle, none at the origin.
TEST(MeshShapeSharing, ACachedShapeHasTheBoundsAndHitsOfOneBuiltPlainly) {
    eng::MeshShapeCache::clear();
    const std::vector<float> corners = {
        3, 1, 2,    9, 1.5f, 2,  3, 2, 7,     // low west, reaching furthest east
        9, 1.5f, 2, 9, 4, 8,     3, 2, 7,     // rising to the highest corner, north-east
        3, 2, 7,    9, 4, 8,     4, 0.5f, 11, // the northern tip, lowest of all
        -2, 1, 5,   3, 1, 2,     3, 2, 7,     // the western wing
    };
    const auto cached = eng::MeshShapeCache::shape(corners);

    btTriangleMesh mesh;
    for (std::size_t i = 0; i < corners.size(); i += 9)
        mesh.addTriangle(btVector3(corners[i], corners[i + 1], corners[i + 2]), btVector3(corners[i + 3], corners[i + 4], corners[i + 5]),
                         btVector3(corners[i + 6], corners[i + 7], corners[i + 8]));
    btBvhTriangleMeshShape plain(&mesh, true);

    btTransform identity;
    identity.setIdentity();
    btVector3 cached_low, cached_high, plain_low, plain_high;
    cached->getAabb(identity, cached_low, cached_high);
    plain.getAabb(identity, plain_low, plain_high);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(cached_low[axis], plain_low[axis]) << "axis " << axis;
        EXPECT_EQ(cached_high[axis], plain_high[axis]) << "axis " << axis;
    }

    // Straight down onto points just inside each extreme: both shapes strike the same place.
    struct Down : btTriangleRaycastCallback {
        using btTriangleRaycastCallback::btTriangleRaycastCallback;
        float fraction = -1;
        btScalar reportHit(const btVector3&, btScalar hit, int, int) override {
            fraction = static_cast<float>(hit);
            return hit;
        }
    };
    const btVector3 probes[] = {{8.9f, 0, 2.1f}, {8.9f, 0, 7.8f}, {4.1f, 0, 10.7f}, {-1.8f, 0, 5}, {5, 0, 5}};
    for (const btVector3& p : probes) {
        const btVector3 from(p.x(), 10, p.z()), to(p.x(), -10, p.z());
        Down on_cached(from, to), on_plain(from, to);
        cached->performRaycast(&on_cached, from, to);
        plain.performRaycast(&on_plain, from, to);
        EXPECT_GE(on_cached.fraction, 0) << p.x() << ", " << p.z();
        EXPECT_EQ(on_cached.fraction, on_plain.fraction) << p.x() << ", " << p.z();
    }
}

}  // namespace
