#pragma once
// The particles of every live particle system as camera-facing quads, split into the ones that
// blend over the scene (smoke, rain, snow) and the ones that add light to it (flash, sparks, fire,
// tracers). Plain vertex data, built on the CPU each frame, so it is testable without a display.
#include <vector>

#include "app/window/window_math.hpp"
#include "platform/world.hpp"

namespace eng {
class ParticleSystem;
}

namespace app::window {

// How the fragment program shapes a quad.
enum class ParticleShape : int { puff = 0, streak = 1, flash = 2, fire = 3 };

struct ParticleVertex {
    vec3 position;
    vec2 corner;  // 0..1 across the quad
    vec4 colour;
    float shape;  // a ParticleShape
    float glow;   // 0..1: how far the quad's hot core turns white
};

struct ParticleBatch {
    std::vector<const eng::ParticleSystem*> systems;  // those with live particles, kept to reuse the storage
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
// `metres_per_pixel` is the width of one screen pixel at 1 m from the camera (0: none given):
// flashes, sparks and tracers never shrink below a few pixels, so distant fire still reads.
void build_particle_batch(const eng::World& world, vec3 camera_position, vec3 right, vec3 up, ParticleBatch& out,
                          float metres_per_pixel = 0);

}  // namespace app::window
