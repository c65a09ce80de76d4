/*
 * Turns the live particles into triangles, refilling the caller's batch from scratch on each call.
 * The system's style picks the target list and the quad's form, and each particle's age then
 * blends its size and colour between the system's start and end values. Quads keep the order the
 * systems and particles come in; nothing is sorted by depth.
 */
#include "app/window/particle_batch.hpp"

#include <algorithm>

#include "platform/visuals.hpp"

namespace app::window {

namespace {

vec4 to_vec4(const eng::Color& c) { return {c.r, c.g, c.b, c.a}; }

// `across` and `along` are half-extents, so the quad spans twice each; triangles a-b-c and a-c-d
// share one diagonal.
void push_quad(std::vector<ParticleVertex>& out, vec3 centre, vec3 across, vec3 along, vec4 colour, float streak) {
    const vec3 a = centre - across - along, b = centre + across - along, c = centre + across + along,
               d = centre - across + along;
    out.push_back({a, {0, 0}, colour, streak});
    out.push_back({b, {1, 0}, colour, streak});
    out.push_back({c, {1, 1}, colour, streak});
    out.push_back({a, {0, 0}, colour, streak});
    out.push_back({c, {1, 1}, colour, streak});
    out.push_back({d, {0, 1}, colour, streak});
}

}  // namespace

void build_particle_batch(const eng::World& world, vec3 camera_position, vec3 right, vec3 up, ParticleBatch& out) {
    out.clear();
    for (const eng::ParticleSystem* system : world.find_objects_of_type<eng::ParticleSystem>()) {
        const std::string& style = system->style;
        const bool adds_light = style == "flash" || style == "sparks" || style == "fire";
        const bool streak = style == "rain" || style == "sparks";
        // How long a streak is, in seconds of its motion: the eye sees a falling drop as a line.
        const float streak_seconds = style == "rain" ? 0.05f : 0.035f;
        std::vector<ParticleVertex>& target = adds_light ? out.additive : out.blended;
        const vec4 start = to_vec4(system->start_color), end = to_vec4(system->end_color);
        for (const eng::Particle& p : system->particles()) {
            // The floor on lifetime avoids dividing by zero; a particle past its lifetime keeps
            // the end values.
            const float t = std::clamp(p.age / std::max(p.lifetime, 1e-4f), 0.0f, 1.0f);
            const float size = glm::mix(system->start_size, system->end_size, t);
            vec4 colour = glm::mix(start, end, t);
            if (colour.a <= 0.003f || size <= 0) continue;
            if (streak && glm::length(p.velocity) > 1e-3f) {
                // Half the streak's length: rain at 10 m/s gives 0.25, so a quad 0.5 long. The
                // next line keeps slow streaks at least as long as they are wide.
                vec3 along = p.velocity * streak_seconds * 0.5f;
                if (glm::length(along) < size * 0.5f) along = glm::normalize(p.velocity) * size * 0.5f;
                vec3 to_camera = camera_position - p.position;
                vec3 across = glm::cross(along, to_camera);
                // Motion straight along the line of sight leaves no cross product to normalise.
                if (glm::length(across) < 1e-6f) across = right;
                across = glm::normalize(across) * size * 0.5f;
                push_quad(target, p.position, across, along, colour, 1);
            } else {
                // Puffs turn a little each, so a cloud of them does not look stamped.
                float angle = p.spin * 6.2831853f;
                // Spin counts whole turns: 0.25 makes r point along up and u along minus right.
                vec3 r = (right * std::cos(angle) + up * std::sin(angle)) * size * 0.5f;
                vec3 u = (up * std::cos(angle) - right * std::sin(angle)) * size * 0.5f;
                push_quad(target, p.position, r, u, colour, 0);
            }
            ++out.particles;
        }
    }
}

}  // namespace app::window
