#include <gtest/gtest.h>

#include <cmath>

#include "platform/visuals.hpp"
#include "platform/world.hpp"
#include "visuals/visuals_test_support.hpp"

namespace {

using eng::ParticleSystem;
using eng::vec3;

// The fields and the position must be set before the object becomes active: activation starts the
// system, and the burst is made right then from whatever values it has.
ParticleSystem& make_system(eng::World& world, const nlohmann::json& fields, vec3 at = {0, 0, 0}) {
    auto& object = world.create_object("Effect");
    object.set_active(false);
    object.transform().set_position(at);
    auto& p = object.add_component<ParticleSystem>();
    EXPECT_EQ(visuals_test::load_fields(p, fields), "");
    object.set_active(true);
    return p;
}

TEST(ParticleSimulation, BurstAndRateEmitAndParticlesDieAtTheirLifetime) {
    eng::World world;
    auto& p = make_system(world, {{"burst", 12}, {"emission_rate", 50}, {"duration", 0.5}, {"start_lifetime", 0.4},
                                  {"start_speed", 0}});
    EXPECT_EQ(p.particles().size(), 12u) << "the burst comes with play()";
    for (int i = 0; i < 10; ++i) world.step(0.02);  // 0.2 s at 50 per second
    // 12 from the burst and 0.2 s * 50 = 10 from the rate make 22. One more or less is allowed for
    // how emission falls on the frames; none has reached the lifetime of 0.4 s yet.
    EXPECT_NEAR(static_cast<double>(p.particles().size()), 22, 1);
    for (int i = 0; i < 15; ++i) world.step(0.02);  // emission ends at 0.5 s
    EXPECT_FALSE(p.is_emitting());
    // Nothing outlives start_lifetime, so once is_alive() says no, no particle is left.
    for (int i = 0; i < 30 && p.is_alive(); ++i) world.step(0.02);
    EXPECT_FALSE(p.is_alive());
    EXPECT_TRUE(p.particles().empty());
}

TEST(ParticleSimulation, TheSameRunGivesTheSameParticlesAndAnotherPlaceOthers) {
    auto run = [](vec3 at) {
        eng::World world;
        auto& p = make_system(world, {{"burst", 20}, {"start_speed", 5}, {"spread", 60}, {"gravity", 9.8},
                                      {"shape_size", {1, 0, 1}}, {"seed", 7}}, at);
        for (int i = 0; i < 5; ++i) world.step(1.0 / 60);
        // The lambda's return type is a plain value, so the particles are copied out before the
        // world is destroyed.
        return p.particles();
    };
    auto a = run({0, 0, 0}), b = run({0, 0, 0}), elsewhere = run({3, 0, 0});
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].position, b[i].position);
        EXPECT_EQ(a[i].velocity, b[i].velocity);
    }
    ASSERT_EQ(a.size(), elsewhere.size());
    // The seed is 7 in both runs, so the place must have a part in the random numbers. Velocities
    // are compared because positions would differ by the offset anyway.
    EXPECT_NE(a[0].velocity, elsewhere[0].velocity) << "two effects side by side throw different sparks";
}

TEST(ParticleSimulation, ParticlesLeaveWithinTheConeFallAndFreezeWithTime) {
    eng::World world;
    auto& object = world.create_object("Muzzle");
    object.set_active(false);
    object.transform().set_rotation(eng::math::euler({0, 90, 0}));  // forward is now +x
    auto& p = object.add_component<ParticleSystem>();
    ASSERT_EQ(visuals_test::load_fields(p, {{"burst", 200}, {"emission_rate", 0}, {"start_speed", 10}, {"spread", 20},
                                            {"gravity", 10}, {"start_lifetime", 5}}), "");
    object.set_active(true);
    // The spread is measured from the axis to the edge of the cone, so a direction may be up to 20
    // degrees off +x. This is checked before the first step, while gravity has not yet bent the
    // paths.
    const float cos_spread = std::cos(glm::radians(20.0f));
    for (const auto& particle : p.particles())
        EXPECT_GE(glm::dot(glm::normalize(particle.velocity), vec3{1, 0, 0}), cos_spread - 1e-4f);

    float vy = p.particles()[0].velocity.y;
    world.step(0.1);
    // One step of 0.1 s at a gravity of 10 takes 1.0 off the vertical speed. With no further
    // emission and a lifetime of 5 s, index 0 is still the same particle.
    EXPECT_NEAR(p.particles()[0].velocity.y, vy - 1.0f, 1e-3f) << "gravity pulls down 10 m/s each second";
    auto before = p.particles()[0].position;
    world.set_time_scale(0);
    world.step(0.1);
    EXPECT_EQ(p.particles()[0].position, before) << "a frozen game freezes its smoke too";
}

TEST(ParticleSimulation, MaxParticlesCapsEmissionAndStylesAreChecked) {
    eng::World world;
    auto& p = make_system(world, {{"burst", 500}, {"max_particles", 40}, {"looping", true}, {"emission_rate", 1000}});
    EXPECT_EQ(p.particles().size(), 40u);
    // At 1000 per second this step asks for 50 more, although the burst has already filled all 40
    // places.
    world.step(0.05);
    EXPECT_LE(p.particles().size(), 40u);

    // Set directly, the fields do not pass through the loader, so the rules are what has to catch
    // them.
    auto& bad = world.create_object("Bad").add_component<ParticleSystem>();
    bad.style = "glitter";
    bad.spread = 200;
    bad.burst = -1;
    auto rules = visuals_test::check_rules(bad);
    auto mentions = [&](const char* word) {
        for (auto& r : rules)
            if (r.find(word) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(mentions("glitter"));
    EXPECT_TRUE(mentions("spread"));
    EXPECT_TRUE(mentions("burst"));
}

// An impact effect outlives its sparks by far (it is destroyed on a timer); spent, it waits for
// its next play without frame work, and that play throws the same sparks as one that never
// waited, in the same frames.
TEST(ParticleSimulation, ASpentSystemPlaysAgainAsIfItHadNeverWaited) {
    // Plays a system until it is spent, leaves it for the given number of frames, then plays it
    // again and returns the particles after six more frames.
    auto run = [](int frames_spent) {
        eng::World world;
        auto& p = make_system(world, {{"burst", 8}, {"emission_rate", 30}, {"duration", 0.2}, {"start_lifetime", 0.3},
                                      {"start_speed", 4}, {"gravity", 9.8}, {"seed", 5}});
        int frames = 0;
        while (p.is_alive() && frames < 1000) world.step(1.0 / 60), ++frames;
        EXPECT_TRUE(p.particles().empty()) << "nothing is alive once is_alive() says no";
        // 0.2 s + 0.3 s is 30 frames at 60 Hz, and one more is allowed for rounding.
        EXPECT_LE(frames, 31) << "spent once its last spark has died, within duration + start_lifetime";
        for (int i = 0; i < frames_spent; ++i) world.step(1.0 / 60);
        EXPECT_FALSE(p.is_alive());
        p.play();
        EXPECT_TRUE(p.is_alive());
        for (int i = 0; i < 6; ++i) world.step(1.0 / 60);
        EXPECT_EQ(p.play_count(), 2);
        // Six frames are 0.1 s, so the clock restarted at zero and none of the waiting was
        // counted.
        EXPECT_EQ(p.time(), 0.1f);
        return p.particles();
    };
    const auto at_once = run(0), later = run(300);
    // After 0.1 s the 8 of the burst are still alive and the rate of 30 has added about 3. Merely
    // repeating the burst would not be enough.
    ASSERT_GT(at_once.size(), 8u) << "the burst and the rate both emit again";
    ASSERT_EQ(at_once.size(), later.size());
    // No tolerance here: 300 idle frames must not change a single bit of position, velocity or
    // age.
    for (std::size_t i = 0; i < at_once.size(); ++i) {
        EXPECT_EQ(at_once[i].position, later[i].position);
        EXPECT_EQ(at_once[i].velocity, later[i].velocity);
        EXPECT_EQ(at_once[i].age, later[i].age);
    }
}

}  // namespace

namespace {

// One system serves every hit of a turret: a burst goes where it is asked, in the cone about the
// rotation given, without moving the object or starting emission, and the system rests again
// once the burst has died. Repeated forever it holds only what is alive, in the same storage.
TEST(ParticleSimulation, BurstsAndTracersGoWhereTheyAreSentAndReuseTheirStorage) {
    eng::World world;
    auto& p = make_system(world, {{"play_on_awake", false}, {"start_speed", 10}, {"spread", 20}, {"start_lifetime", 0.3},
                                  {"max_particles", 30}, {"seed", 2}});
    const vec3 hit{5, 1, -3};
    const eng::quat facing_x = eng::math::look_rotation({1, 0, 0});
    p.emit_at(hit, facing_x, 12);
    ASSERT_EQ(p.particles().size(), 12u);
    EXPECT_FALSE(p.is_emitting());
    EXPECT_EQ(p.transform().position(), vec3(0)) << "the object stays put";
    for (const eng::Particle& q : p.particles()) {
        EXPECT_EQ(q.position, hit);
        EXPECT_GT(glm::dot(glm::normalize(q.velocity), vec3(1, 0, 0)), std::cos(glm::radians(20.5f)));
    }
    p.emit_at(hit, facing_x, 50);
    EXPECT_EQ(p.particles().size(), 30u) << "max_particles caps a burst";

    // A tracer flies from one point to another at start_speed and dies on arrival, never
    // living past start_lifetime.
    p.emit_tracer(vec3(0), vec3(0, 0, 2));
    EXPECT_EQ(p.particles().size(), 30u) << "a full system takes no tracer";
    for (int i = 0; i < 30; ++i) world.step(1.0 / 60);
    EXPECT_TRUE(p.particles().empty());
    p.emit_tracer(vec3(0), vec3(0, 0, 2));
    ASSERT_EQ(p.particles().size(), 1u);
    EXPECT_FLOAT_EQ(p.particles()[0].lifetime, 0.2f);
    EXPECT_EQ(p.particles()[0].velocity, vec3(0, 0, 10));
    p.emit_tracer(vec3(0), vec3(0, 0, 100));
    EXPECT_FLOAT_EQ(p.particles()[1].lifetime, 0.3f);
    p.emit_tracer(vec3(1), vec3(1));
    EXPECT_EQ(p.particles().size(), 2u) << "no path, no tracer";

    EXPECT_EQ(p.emissions(), 4);

    // A turret's fire for a while: the storage grows to what is alive at once, then stays.
    auto fire = [&](int shots) {
        for (int shot = 0; shot < shots; ++shot) {
            p.emit_at(hit + vec3(static_cast<float>(shot % 7), 0, 0), facing_x, 2);
            p.emit_tracer(vec3(0), hit);
            for (int i = 0; i < 3; ++i) world.step(1.0 / 60);
        }
    };
    fire(50);
    const std::size_t storage = p.particles().capacity();
    fire(200);
    EXPECT_LT(p.particles().size(), 30u) << "the fire never filled the system";
    EXPECT_EQ(p.particles().capacity(), storage) << "bursts and tracers reuse the storage they had";
    EXPECT_EQ(p.emissions(), 4 + 500);

    // A switched-off system takes nothing.
    for (int i = 0; i < 30; ++i) world.step(1.0 / 60);
    p.game_object().set_active(false);
    p.emit_at(hit, facing_x, 5);
    p.emit_tracer(vec3(0), hit);
    EXPECT_TRUE(p.particles().empty());
}

// The same hits in the same place throw the same sparks, and a hit elsewhere others.
TEST(ParticleSimulation, BurstsRepeatExactlyAndDifferByPlace) {
    auto burst = [](vec3 at) {
        eng::World world;
        auto& p = make_system(world, {{"play_on_awake", false}, {"start_speed", 6}, {"spread", 60}, {"seed", 9}});
        p.emit_at(at, eng::math::identity(), 5);
        return p.particles();
    };
    auto a = burst({1, 2, 3}), b = burst({1, 2, 3}), c = burst({1, 2, 4});
    ASSERT_EQ(a.size(), 5u);
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].velocity, b[i].velocity);
    EXPECT_NE(a[0].velocity, c[0].velocity);
}

}  // namespace
