/*
 * Steps a world holding four particle systems and checks how their live particles become vertex
 * lists. Smoke and rain land in the blended list and sparks in the additive one, at six vertices
 * per particle, while a particle with zero alpha at both start and end adds nothing.
 */
#include <gtest/gtest.h>

#include "app/window/particle_batch.hpp"
#include "platform/visuals.hpp"

namespace {

using app::window::ParticleBatch;
using eng::vec3;

TEST(ParticleBatch, EachLiveParticleIsOneQuadInTheBlendOfItsStyle) {
    eng::World world;
    auto add = [&](const char* style, int count, float speed) -> eng::ParticleSystem& {
        auto& object = world.create_object(style);
        // The object is inactive while the component is added and configured, and goes active only
        // once the fields below have their values.
        object.set_active(false);
        auto& p = object.add_component<eng::ParticleSystem>();
        p.style = style;
        p.burst = count;
        p.emission_rate = 0;
        p.start_speed = speed;
        p.start_lifetime = 2;
        object.set_active(true);
        return p;
    };
    add("smoke", 3, 1);
    add("rain", 4, 12);
    add("sparks", 5, 8);
    auto& faded = add("flash", 2, 0);
    faded.start_color.a = 0;
    faded.end_color.a = 0;  // fully faded particles draw nothing
    world.step(0.02);

    ParticleBatch batch;
    app::window::build_particle_batch(world, {0, 0, -10}, {1, 0, 0}, {0, 1, 0}, batch);
    EXPECT_EQ(batch.particles, 12);
    EXPECT_EQ(batch.blended.size(), (3u + 4u) * 6u);
    EXPECT_EQ(batch.additive.size(), 5u * 6u);
    int streaks = 0;
    for (const auto& v : batch.blended) streaks += v.streak > 0.5f;
    EXPECT_EQ(streaks, 4 * 6) << "rain falls as streaks, smoke as puffs";

    // A puff's quad is centred on its particle and as wide as its size.
    const auto& smoke = world.find_objects_of_type<eng::ParticleSystem>().front()->particles().front();
    // The first six blended vertices are taken as the first smoke particle's quad, which relies on
    // smoke being added before rain.
    vec3 centre{0};
    for (int i = 0; i < 6; ++i) centre += batch.blended[static_cast<std::size_t>(i)].position;
    EXPECT_LT(glm::length(centre / 6.0f - smoke.position), 0.2f);
    EXPECT_NEAR(glm::length(batch.blended[0].position - batch.blended[2].position), 0.5f * 1.41421f, 1e-3f);
}

}  // namespace
