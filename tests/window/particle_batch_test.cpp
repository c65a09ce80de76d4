/*
 * Checks the vertex lists that build_particle_batch makes from a world's particle systems; no
 * window is opened. Each test fills a world, builds a batch and reads sizes, shapes and alpha back
 * from the vertices. A particle is six vertices, so list sizes are particle counts times six, with
 * smoke and rain in the blended list and sparks, flashes and tracers in the additive one.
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
        // The object stays inactive until the fields are filled in, so the system wakes with this
        // burst and rate and not with its defaults.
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
    // 3 + 4 + 5; the two flashes with zero alpha are neither counted nor given vertices.
    EXPECT_EQ(batch.particles, 12);
    EXPECT_EQ(batch.blended.size(), (3u + 4u) * 6u);
    EXPECT_EQ(batch.additive.size(), 5u * 6u);
    int streaks = 0;
    for (const auto& v : batch.blended) streaks += v.shape == static_cast<float>(app::window::ParticleShape::streak);
    EXPECT_EQ(streaks, 4 * 6) << "rain falls as streaks, smoke as puffs";

    // A puff's quad is centred on its particle and as wide as its size.
    const auto& smoke = world.find_objects_of_type<eng::ParticleSystem>().front()->particles().front();
    // Two triangles share one diagonal, so its two corners count twice in the sum; as they lie
    // opposite each other, the mean of the six is still the centre. This reads the first quad, so
    // smoke must stay the first system added.
    vec3 centre{0};
    for (int i = 0; i < 6; ++i) centre += batch.blended[static_cast<std::size_t>(i)].position;
    EXPECT_LT(glm::length(centre / 6.0f - smoke.position), 0.2f);
    // Vertices 0 and 2 are opposite corners: a square 0.5 wide has a diagonal of about 0.707.
    EXPECT_NEAR(glm::length(batch.blended[0].position - batch.blended[2].position), 0.5f * 1.41421f, 1e-3f);
}

}  // namespace

namespace {

// With no emission of its own, the system holds just what a test emits by hand. The world owns it,
// so the reference must not outlive the world.
eng::ParticleSystem& lone_system(eng::World& world, const char* style) {
    auto& object = world.create_object(style);
    object.set_active(false);
    auto& p = object.add_component<eng::ParticleSystem>();
    p.style = style;
    p.play_on_awake = false;
    p.emission_rate = 0;
    object.set_active(true);
    return p;
}

// A tracer is a bolt that trails its particle and never reaches back past where it was fired.
TEST(ParticleBatch, ATracerTrailsItsShotAndStartsNoFurtherBackThanTheMuzzle) {
    eng::World world;
    auto& t = lone_system(world, "tracer");
    t.start_speed = 200;
    t.start_size = 0.1f;
    t.end_size = 0.1f;
    t.emit_tracer({0, 0, 0}, {0, 0, 100});
    world.step(0.02);  // 4 m out
    ParticleBatch batch;
    app::window::build_particle_batch(world, {10, 0, 0}, {0, 0, -1}, {0, 1, 0}, batch);
    ASSERT_EQ(batch.additive.size(), 6u);
    float front = -1e9f, back = 1e9f;
    for (const auto& v : batch.additive) {
        front = std::max(front, v.position.z);
        back = std::min(back, v.position.z);
        EXPECT_EQ(v.shape, static_cast<float>(app::window::ParticleShape::streak));
    }
    EXPECT_NEAR(front, 4, 1e-3f);
    // A full 8 m trail would reach back to z = -4 here; it has to stop at the muzzle, give or take
    // the 0.1 size.
    EXPECT_GE(back, -0.1f - 1e-3f);
    world.step(0.1);  // 24 m out: the full 8 m behind it
    // The batch is reused, so old vertices must go: left in, they would stretch the span from 8 to
    // about 24.
    app::window::build_particle_batch(world, {10, 0, 0}, {0, 0, -1}, {0, 1, 0}, batch);
    front = -1e9f, back = 1e9f;
    for (const auto& v : batch.additive) front = std::max(front, v.position.z), back = std::min(back, v.position.z);
    EXPECT_NEAR(front - back, 200 * 0.04f, 1e-2f);
}

// Far away a flash keeps a few pixels and fades instead; near, it keeps its own size; smoke
// never grows.
TEST(ParticleBatch, DistantFlashesKeepAFewPixelsAndFadeInstead) {
    auto width_at = [&](const char* style, float distance, float* alpha) {
        eng::World w;
        auto& p = lone_system(w, style);
        p.start_size = p.end_size = 0.1f;
        p.start_speed = 0;
        p.start_color = p.end_color = {1, 1, 1, 1};
        p.emit_at({0, 0, distance}, eng::math::identity(), 1);
        ParticleBatch batch;
        app::window::build_particle_batch(w, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, batch, 0.002f);
        const auto& quads = batch.additive.empty() ? batch.blended : batch.additive;
        EXPECT_EQ(quads.size(), 6u);
        *alpha = quads[0].colour.a;
        return glm::length(quads[0].position - quads[2].position) / 1.41421f;
    };
    float alpha = 0;
    EXPECT_NEAR(width_at("flash", 2, &alpha), 0.1f, 1e-4f);
    EXPECT_FLOAT_EQ(alpha, 1);
    // The least width is 1000 * 0.002 * 9 = 18, far above the flash's own 0.1; at distance 2 it is
    // 0.036, so there the own size wins.
    EXPECT_NEAR(width_at("flash", 1000, &alpha), 1000 * 0.002f * 9, 1e-2f);
    EXPECT_FLOAT_EQ(alpha, 0.35f);
    EXPECT_NEAR(width_at("smoke", 1000, &alpha), 0.1f, 1e-4f);
}

}  // namespace
