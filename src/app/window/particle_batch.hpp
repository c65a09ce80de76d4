#pragma once
// The particles of every live particle system as camera-facing quads, split into the ones that
// blend over the scene (smoke, rain, snow) and the ones that add light to it (flash, sparks, fire).
// Plain vertex data, built on the CPU each frame, so it is testable without a display.
#include <vector>

#include "app/window/window_math.hpp"
#include "platform/world.hpp"

namespace app::window {

struct ParticleVertex {
    vec3 position;
    vec2 corner;  // 0..1 across the quad
    vec4 colour;
    float streak;  // 1: a line along the motion (rain, sparks), 0: a round puff
};

struct ParticleBatch {
    std::vector<ParticleVertex> blended;
    std::vector<ParticleVertex> additive;
    int particles = 0;
    void clear() {
        blended.clear();
        additive.clear();
        particles = 0;
    }
};

// `right` and `up` are the camera's axes in the world; six vertices per particle.
void build_particle_batch(const eng::World& world, vec3 camera_position, vec3 right, vec3 up, ParticleBatch& out);

}  // namespace app::window
