#include "app/window/particle_batch.hpp"

#include <algorithm>

#include "platform/visuals.hpp"

namespace app::window {

namespace {

vec4 to_vec4(const eng::Color& c) { return {c.r, c.g, c.b, c.a}; }

void push_quad(std::vector<ParticleVertex>& out, vec3 centre, vec3 across, vec3 along, vec4 colour, ParticleShape shape,
               float glow) {
    const vec3 a = centre - across - along, b = centre + across - along, c = centre + across + along,
               d = centre - across + along;
    const float s = static_cast<float>(shape);
    out.push_back({a, {0, 0}, colour, s, glow});
    out.push_back({b, {1, 0}, colour, s, glow});
    out.push_back({c, {1, 1}, colour, s, glow});
    out.push_back({a, {0, 0}, colour, s, glow});
    out.push_back({c, {1, 1}, colour, s, glow});
    out.push_back({d, {0, 1}, colour, s, glow});
}

struct StyleLook {
    bool adds_light = false;
    bool streak = false;
    ParticleShape shape = ParticleShape::puff;
    float streak_seconds = 0;  // how long a streak is, in seconds of its motion
    float min_pixels = 0;      // the least width on screen
    float glow = 0;
};

StyleLook look_of(const std::string& style) {
    // The eye sees a falling drop or a flying spark as a line.
    if (style == "rain") return {false, true, ParticleShape::streak, 0.05f, 0, 0};
    if (style == "sparks") return {true, true, ParticleShape::streak, 0.035f, 2.5f, 0.6f};
    if (style == "tracer") return {true, true, ParticleShape::streak, 0.04f, 2.5f, 0.8f};
    if (style == "flash") return {true, false, ParticleShape::flash, 0, 9, 0.75f};
    if (style == "fire") return {true, false, ParticleShape::fire, 0, 4, 0.3f};
    return {};
}

}  // namespace

void build_particle_batch(const eng::World& world, vec3 camera_position, vec3 right, vec3 up, ParticleBatch& out,
                          float metres_per_pixel) {
    out.clear();
    // Blended quads are not sorted, so systems go in the order they were made whichever was
    // switched on last; only the few with live particles are sorted.
    out.systems.clear();
    for (const eng::ParticleSystem* system : eng::EnabledList<eng::ParticleSystem>::of(world))
        if (!system->particles().empty()) out.systems.push_back(system);
    std::sort(out.systems.begin(), out.systems.end(), [](const eng::ParticleSystem* a, const eng::ParticleSystem* b) {
        return a->game_object().serial() < b->game_object().serial();
    });
    for (const eng::ParticleSystem* system : out.systems) {
        const StyleLook look = look_of(system->style);
        const bool tracer = system->style == "tracer";
        std::vector<ParticleVertex>& target = look.adds_light ? out.additive : out.blended;
        const vec4 start = to_vec4(system->start_color), end = to_vec4(system->end_color);
        for (const eng::Particle& p : system->particles()) {
            const float t = std::clamp(p.age / std::max(p.lifetime, 1e-4f), 0.0f, 1.0f);
            float size = glm::mix(system->start_size, system->end_size, t);
            vec4 colour = glm::mix(start, end, t);
            if (colour.a <= 0.003f || size <= 0) continue;
            const vec3 to_camera = camera_position - p.position;
            if (look.min_pixels > 0 && metres_per_pixel > 0) {
                // Far away a quad keeps a few pixels and gives the rest of its size up as fading,
                // so a distant flash neither vanishes nor blooms.
                const float least = glm::length(to_camera) * metres_per_pixel * look.min_pixels;
                if (size < least) {
                    colour.a *= std::max(size / least, 0.35f);
                    size = least;
                }
            }
            const float speed = glm::length(p.velocity);
            if (look.streak && speed > 1e-3f) {
                const vec3 direction = p.velocity / speed;
                vec3 head = p.position, tail;
                if (tracer) {
                    // A bolt that trails its particle and never reaches back past the muzzle.
                    const float length = std::min(speed * look.streak_seconds, speed * p.age + size);
                    tail = head - direction * length;
                } else {
                    vec3 along = p.velocity * look.streak_seconds * 0.5f;
                    if (glm::length(along) < size * 0.5f) along = direction * size * 0.5f;
                    head = p.position + along;
                    tail = p.position - along;
                }
                const vec3 centre = (head + tail) * 0.5f;
                vec3 along = (head - tail) * 0.5f;
                vec3 across = glm::cross(along, to_camera);
                if (glm::length(across) < 1e-6f) across = right;
                across = glm::normalize(across) * size * 0.5f;
                push_quad(target, centre, across, along, colour, ParticleShape::streak, look.glow);
            } else {
                // Puffs turn a little each, so a cloud of them does not look stamped.
                float angle = p.spin * 6.2831853f;
                vec3 r = (right * std::cos(angle) + up * std::sin(angle)) * size * 0.5f;
                vec3 u = (up * std::cos(angle) - right * std::sin(angle)) * size * 0.5f;
                push_quad(target, p.position, r, u, colour, look.shape, look.glow);
            }
            ++out.particles;
        }
    }
}

}  // namespace app::window
