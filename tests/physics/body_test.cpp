// Bodies and objects stay in step both ways: kinematic bodies and static colliders follow their
// objects, dynamic bodies move theirs.
#include "physics_fixture.hpp"

namespace {

using eng::vec3;

class Bodies : public PhysicsWorld {};

// The 2 m box spans z 9 to 11 and is moved before the first step, so a body left behind would
// still be struck by a ray up the z axis.
TEST_F(Bodies, KinematicBodyFollowsItsObject) {
    auto& lift = object("lift", vec3(0, 0, 10));
    body(lift, true);
    box(lift, vec3(2));
    lift.transform().set_position(vec3(50, 0, 10));
    steps();
    EXPECT_EQ(struck(vec3(0), vec3(0, 0, 1), 100), "");
    EXPECT_EQ(struck(vec3(50, 0, 0), vec3(0, 0, 1), 100), "lift");
    EXPECT_EQ(lift.transform().position(), vec3(50, 0, 10)) << "physics never moves a kinematic object";
}

TEST_F(Bodies, StaticColliderFollowsItsMovedObject) {
    auto& sign = box_at("sign", vec3(0, 0, 10));
    sign.transform().set_position(vec3(0, 30, 10));
    // No step runs here: the sync alone has to carry the object's new position to its collider
    // before the ray.
    eng::physics::sync_transforms(world);
    EXPECT_EQ(struck(vec3(0), vec3(0, 0, 1), 100), "");
    EXPECT_EQ(struck(vec3(0, 30, 0), vec3(0, 0, 1), 100), "sign");
    // Moving a parent moves the child collider too.
    auto& holder = object("holder", vec3(0));
    sign.transform().set_parent(&holder.transform());
    holder.transform().set_position(vec3(5, 0, 0));
    steps();
    EXPECT_EQ(struck(vec3(5, 30, 0), vec3(0, 0, 1), 100), "sign");
}

// The ground's top is at y 0 and a unit crate rests with its centre at 0.5, a fall of 2.5 m from y
// 3. That takes about 0.7 s, or 36 steps of 0.02 s: ten steps catch the crate in the air, 150 more
// see it settled.
TEST_F(Bodies, DynamicBodyMovesItsObjectAndRestsOnTheGround) {
    box_at("ground", vec3(0, -0.5f, 0), vec3(20, 1, 20));
    auto& crate = object("crate", vec3(0, 3, 0));
    body(crate);
    box(crate);
    steps(10);
    float falling = crate.transform().position().y;
    EXPECT_LT(falling, 3);
    EXPECT_LT(crate.get_component<eng::Rigidbody>()->velocity().y, 0);
    steps(150);
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.05f) << "resting on the ground's top";
    EXPECT_EQ(struck(vec3(0, 10, 0), vec3(0, -1, 0), 20), "crate") << "the ray sees it where the object is";
}

// Each body runs ten steps, 0.2 s. With a mass of 2 an impulse of 4 gives 4 / 2 = 2 m/s, while
// gravity gives -9.81 x 0.2 = -1.96 m/s whatever the mass.
TEST_F(Bodies, GravityVelocityAndForces) {
    struct Case {
        const char* what;
        bool gravity;
        vec3 velocity;
        vec3 impulse;
        vec3 expected_velocity;
    };
    const Case cases[] = {
        {"at rest without gravity", false, vec3(0), vec3(0), vec3(0)},
        {"gliding without gravity", false, vec3(3, 0, 0), vec3(0), vec3(3, 0, 0)},
        {"impulse on a 2 kg body", false, vec3(0), vec3(0, 0, 4), vec3(0, 0, 2)},
        {"falling for 0.2 s", true, vec3(0), vec3(0), vec3(0, -9.81f * 0.2f, 0)},
    };
    float x = 0;
    for (const auto& c : cases) {
        auto& o = object(c.what, vec3(x, 50, 0));
        x += 10;
        auto& b = body(o, false, c.gravity);
        b.mass = 2;
        b.set_enabled(false);  // mass is read when the body enters the world
        b.set_enabled(true);
        // x has already moved on for the next case, hence x - 10 to put the shell on its own body.
        sphere_at(std::string(c.what) + " shell", vec3(x - 10, 50, 0), 0.5f).transform().set_parent(&o.transform());
        b.set_velocity(c.velocity);
        b.add_force(c.impulse, eng::ForceMode::impulse);
        steps(10);
        vec3 v = b.velocity();
        EXPECT_NEAR(v.x, c.expected_velocity.x, 0.02) << c.what;
        EXPECT_NEAR(v.y, c.expected_velocity.y, 0.02) << c.what;
        EXPECT_NEAR(v.z, c.expected_velocity.z, 0.02) << c.what;
        world.destroy(o);
    }
}

TEST_F(Bodies, TeleportedDynamicBodyContinuesFromTheNewPlace) {
    auto& ball = object("ball", vec3(0, 100, 0));
    body(ball, false, false);
    sphere_at("skin", vec3(0, 100, 0), 0.5f).transform().set_parent(&ball.transform());
    steps();
    ball.transform().set_position(vec3(40, 100, 0));
    steps();
    // With no gravity and no velocity the step must leave the position exactly as set; a body that
    // kept its old place would pull the object back to x 0.
    EXPECT_EQ(ball.transform().position(), vec3(40, 100, 0));
    // The collider sits on the child, yet the hit names the object that carries the body.
    EXPECT_EQ(struck(vec3(40, 100, -10), vec3(0, 0, 1), 20), "ball");
}

TEST_F(Bodies, DynamicCrateIsPushedByKinematicPlough) {
    auto& crate = object("crate", vec3(0, 0, 0));
    body(crate, false, false);
    box(crate);
    auto& plough = object("plough", vec3(-3, 0, 0));
    body(plough, true);
    box(plough, vec3(1, 2, 2));
    // The plough travels 60 x 0.1 = 6 m. Its front face starts at x -2.5, meets the crate's side
    // at -0.5 after about 20 steps and ends at 3.5, past the 2 m asked of the crate.
    for (int i = 0; i < 60; ++i) {
        plough.transform().translate(vec3(0.1f, 0, 0), eng::Space::world);
        steps();
    }
    EXPECT_GT(crate.transform().position().x, 2) << "the crate moved ahead of the plough";
}

// A kinematic shell riding on a moving body (a car's hitbox) is for rays and triggers: the crate
// it runs into is met by the carrier's own box, mass against mass, not shoved by the shell.
TEST_F(Bodies, KinematicShellRidingOnAMovingBodyPushesNothingYetRaysStrikeIt) {
    auto& carrier = object("carrier", vec3(-4, 0, 0));
    body(carrier, false, false);
    box(carrier);
    auto& shell = object("shell", vec3(-4, 0, 0), &carrier);
    body(shell, true, false);
    // The shell reaches 0.8 m from the centre and the carrier's box 0.5, so a shell that pushed
    // would shove the crate before the carrier touched it.
    box(shell, vec3(1.6f));
    auto& crate = object("crate", vec3(0, 0, 0));
    body(crate, false, false);
    box(crate);
    steps();
    carrier.get_component<eng::Rigidbody>()->set_velocity(vec3(5, 0, 0));
    // The carrier's box has 3 m to cover, from -3.5 to -0.5, which takes 0.6 s at 5 m/s; 60 steps
    // are 1.2 s.
    steps(60);
    const float crate_speed = crate.get_component<eng::Rigidbody>()->velocity().x;
    const float carrier_speed = carrier.get_component<eng::Rigidbody>()->velocity().x;
    EXPECT_GT(crate_speed, 1) << "the crate was struck";
    EXPECT_LT(crate_speed, 5.05f) << "never knocked faster than what struck it";
    EXPECT_LT(carrier_speed, 4) << "the carrier felt the blow";
    const float x = carrier.transform().position().x;
    EXPECT_EQ(struck(vec3(x, 0, -5), vec3(0, 0, 1), 10), "shell") << "shots still strike the shell";
}

TEST_F(Bodies, BackendArrivingLateTakesOverLiveObjects) {
    eng::World late;
    auto& wall = late.create_object("wall");
    wall.add_component<eng::BoxCollider>();
    wall.transform().set_position(vec3(0, 0, 5));
    // The wall and its collider exist before the backend, which therefore has to pick up what is
    // already in the world.
    late.add_system(std::make_unique<eng::BulletPhysics>(late));
    EXPECT_EQ(eng::physics::colliders(late).size(), 1u);
    eng::physics::sync_transforms(late);
    eng::physics::RayQuery ahead;
    ahead.max_distance = 10;
    eng::RaycastHit hit;
    ASSERT_TRUE(eng::physics::raycast(late, ahead, hit));
    EXPECT_EQ(hit.object, &wall);
    EXPECT_TRUE(eng::physics::colliders(world).empty()) << "the fixture's own world has none";
}

}  // namespace
