/*
 * Simulates particles on the CPU: it emits them, moves them under gravity and removes them when
 * their lifetime is up. Each frame ages the living ones first and then emits what the rate has
 * made due, while play() adds a burst and emit_at() and emit_tracer() add particles on demand. The
 * random state is seeded anew by play() and by each on-demand emission, before any particle draws
 * from it. A system with no emission and no particles left rests until one of those calls wakes
 * it.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/registration.hpp"
#include "platform/visuals.hpp"

namespace eng {

namespace {

// The result depends on the order of the values, so the same numbers mixed in another order
// generally give another seed.
std::uint64_t mix_bits(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
}

// Takes the bit pattern, not the rounded value, so places a fraction of a unit apart still seed
// differently: 1.0f gives 0x3f800000.
std::uint64_t float_bits(float f) {
    std::uint32_t bits = 0;
    static_assert(sizeof bits == sizeof f);
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

}  // namespace

float ParticleSystem::next_random() {
    // xorshift64*: cheap, and the system's own, so particles never shift the game's random numbers.
    random_state_ ^= random_state_ >> 12;
    random_state_ ^= random_state_ << 25;
    random_state_ ^= random_state_ >> 27;
    std::uint64_t out = random_state_ * 0x2545F4914F6CDD1DULL;
    // The top 24 bits fit a float exactly, so the result runs from 0 up to 16777215/16777216 and
    // doesn't reach 1.
    return static_cast<float>(out >> 40) / static_cast<float>(1u << 24);
}

// Starts the clock and the emission debt afresh but leaves living particles in place. The play
// count goes up before it is hashed, so a second play from the same spot draws a different stream.
void ParticleSystem::play() {
    set_resting(false);
    emitting_ = true;
    played_ = true;
    time_ = 0;
    since_stop_ = 0;
    emit_debt_ = 0;
    ++play_count_;
    // Copies of one template fire from different places, so the place joins the seed: two muzzle
    // flashes side by side do not throw the very same sparks.
    const vec3 p = transform().position();
    std::uint64_t h = mix_bits(static_cast<std::uint64_t>(seed), static_cast<std::uint64_t>(play_count_));
    for (float c : {p.x, p.y, p.z}) h = mix_bits(h, float_bits(c));
    // A state of zero would stay zero through the shifts and the multiplication, and each draw
    // would return 0, so a fixed value stands in.
    random_state_ = h ? h : 0x853c49e6748fea9bULL;
    emit(burst);
    // Runs one start_lifetime in steps of 1/30 s, so that the first frame shows a system already
    // under way; a lifetime of 2 s takes about 60 steps. Ageing comes before emission, so the
    // newest particles start at age 0.
    if (prewarm) {
        const float step = 1.0f / 30;
        for (float t = 0; t < start_lifetime; t += step) {
            advance(step);
            emit_debt_ += emission_rate * step;
            int due = static_cast<int>(emit_debt_);
            emit_debt_ -= static_cast<float>(due);
            emit(due);
        }
    }
}

// The time since the stop restarts only if the system was emitting, so a second call doesn't reset
// it. Living particles run out their lifetimes.
void ParticleSystem::stop() {
    if (emitting_) since_stop_ = 0;
    emitting_ = false;
}

void ParticleSystem::on_enabled() {
    EnabledList<ParticleSystem>::add(*this);
    if (play_on_awake) play();
}

void ParticleSystem::on_disabled() { EnabledList<ParticleSystem>::remove(*this); }

// With around_camera the system's local position serves as an offset from the active camera, while
// the rotation stays its own. Without an active camera it emits from its own place.
void ParticleSystem::emit(int count) {
    const Transform& t = transform();
    vec3 origin = t.position();
    if (around_camera)
        if (const Camera* camera = Camera::active(world())) origin = camera->transform().position() + t.local_position();
    emit_from(origin, t.rotation(), count);
}

// Must run before the particles are drawn, since it seeds their stream. It leaves emitting_ alone,
// so a stopped system ages the new particles in frame() without starting its steady emission.
void ParticleSystem::wake_for_emission(vec3 position) {
    set_resting(false);
    played_ = true;
    since_stop_ = 0;
    // Every emission draws its own stream from the seed, the count of emissions and the place,
    // so hits at different points throw different sparks and a run repeats exactly.
    ++emission_count_;
    // The xor keeps this stream apart from the one in play(): without it, the first play and the
    // first emission at one place would throw identical particles.
    std::uint64_t h = mix_bits(static_cast<std::uint64_t>(seed) ^ 0x5bd1e995ULL, static_cast<std::uint64_t>(emission_count_));
    for (float c : {position.x, position.y, position.z}) h = mix_bits(h, float_bits(c));
    random_state_ = h ? h : 0x853c49e6748fea9bULL;
}

// Refused calls return before waking, so they don't raise the emission count or shift the streams
// of later hits.
void ParticleSystem::emit_at(vec3 position, quat rotation, int count) {
    if (count <= 0 || !is_active_and_enabled() || static_cast<int>(particles_.size()) >= max_particles) return;
    wake_for_emission(position);
    emit_from(position, rotation, count);
}

void ParticleSystem::emit_tracer(vec3 from, vec3 to) {
    if (!is_active_and_enabled() || start_speed <= 0 || static_cast<int>(particles_.size()) >= max_particles) return;
    const vec3 path = to - from;
    const float length = glm::length(path);
    if (length < 1e-3f) return;
    wake_for_emission(from);
    Particle p;
    p.position = from;
    // Scales the path to start_speed. A path of 50 at speed 100 takes 0.5 s; with a start_lifetime
    // of 0.2 the particle ends after 20 units instead.
    p.velocity = path * (start_speed / length);
    p.lifetime = std::min(length / start_speed, start_lifetime);
    p.spin = next_random();
    particles_.push_back(p);
    live_ = static_cast<int>(particles_.size());
}

void ParticleSystem::emit_from(vec3 origin, quat rotation, int count) {
    // Only the free room is filled: with max_particles 100 and 95 alive, a request for 10 gives 5.
    count = std::min(count, max_particles - static_cast<int>(particles_.size()));
    if (count <= 0) return;
    // A spread of 0 makes the cosine 1, so particles go straight forward; 180 makes it -1, which
    // covers the whole sphere.
    const float cos_spread = std::cos(glm::radians(std::clamp(spread, 0.0f, 180.0f)));
    for (int i = 0; i < count; ++i) {
        Particle p;
        // A box centred on the origin: a size of 2 gives offsets from -1 to just under 1. Braces
        // evaluate left to right, so x, y and z take their draws in a fixed order, and the same
        // seed repeats the same particles.
        vec3 offset{(next_random() - 0.5f) * shape_size.x, (next_random() - 0.5f) * shape_size.y,
                    (next_random() - 0.5f) * shape_size.z};
        p.position = origin + rotation * offset;
        // Uniform over the cap of the cone around the local forward axis.
        float cos_theta = 1 - next_random() * (1 - cos_spread);
        // Rounding could push the difference just below 0, and the square root would then be NaN.
        float sin_theta = std::sqrt(std::max(0.0f, 1 - cos_theta * cos_theta));
        float phi = 2 * std::numbers::pi_v<float> * next_random();
        vec3 direction{sin_theta * std::cos(phi), sin_theta * std::sin(phi), cos_theta};
        // Speeds vary from 0.75 to 1.25 times start_speed, so 10 gives 7.5 to 12.5.
        p.velocity = rotation * direction * (start_speed * (0.75f + 0.5f * next_random()));
        // Never longer than start_lifetime, so is_alive() stays true to the particles.
        p.lifetime = start_lifetime * (0.7f + 0.3f * next_random());
        p.spin = next_random();
        particles_.push_back(p);
    }
    live_ = static_cast<int>(particles_.size());
}

void ParticleSystem::advance(float dt) {
    if (dt <= 0) return;
    const vec3 fall{0, -gravity * dt, 0};
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity += fall;
        p.position += p.velocity * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
}

void ParticleSystem::frame() {
    const float dt = world().delta_time();
    advance(dt);
    if (!emitting_) {
        since_stop_ += dt;
        live_ = static_cast<int>(particles_.size());
        // Spent (no particle left, none to come before the next play): nothing changes until
        // then, and a battle leaves thousands of spent impact effects waiting for their destroy.
        if (particles_.empty()) set_resting(true);
        return;
    }
    time_ += dt;
    float emitting_for = dt;
    // Only the part of the frame before the end emits. With duration 1, time 0.95 and a step of
    // 0.1, time reaches 1.05, so 0.05 s still emits and 0.05 s counts as time since the stop.
    if (!looping && time_ >= duration) {
        emitting_for = std::max(0.0f, dt - (time_ - duration));
        emitting_ = false;
        // Particles emitted just before the end live on from the moment emission stopped.
        since_stop_ = time_ - duration;
        time_ = duration;
    }
    // The fraction carries over, so low rates still emit: 20 a second at 0.02 s adds 0.4 a frame,
    // and the third frame reaches 1.2, emits one and keeps 0.2.
    emit_debt_ += emission_rate * emitting_for;
    int due = static_cast<int>(emit_debt_);
    emit_debt_ -= static_cast<float>(due);
    emit(due);
    // Needed even after emit(), which returns without updating the count when nothing is due,
    // though advance() may have removed particles.
    live_ = static_cast<int>(particles_.size());
}

struct ParticleSystemFields {
    static void describe(TypeBuilder<ParticleSystem>& t) {
        t.field("duration", &ParticleSystem::duration);
        t.field("looping", &ParticleSystem::looping);
        t.field("play_on_awake", &ParticleSystem::play_on_awake);
        t.field("emission_rate", &ParticleSystem::emission_rate);
        t.field("start_lifetime", &ParticleSystem::start_lifetime);
        t.field("style", &ParticleSystem::style);
        t.field("start_color", &ParticleSystem::start_color);
        t.field("end_color", &ParticleSystem::end_color);
        t.field("start_size", &ParticleSystem::start_size);
        t.field("end_size", &ParticleSystem::end_size);
        t.field("start_speed", &ParticleSystem::start_speed);
        t.field("spread", &ParticleSystem::spread);
        t.field("gravity", &ParticleSystem::gravity);
        t.field("shape_size", &ParticleSystem::shape_size);
        t.field("around_camera", &ParticleSystem::around_camera);
        t.field("prewarm", &ParticleSystem::prewarm);
        t.field("burst", &ParticleSystem::burst);
        t.field("max_particles", &ParticleSystem::max_particles);
        t.field("seed", &ParticleSystem::seed);
        t.state("emitting", &ParticleSystem::emitting_);
        t.state("time", &ParticleSystem::time_);
        t.state("play_count", &ParticleSystem::play_count_);
        t.state("emissions", &ParticleSystem::emission_count_);
        t.state("particles", &ParticleSystem::live_);
        t.op("play", &ParticleSystem::play);
        t.op("stop", &ParticleSystem::stop);
        t.rule([](const ParticleSystem& p, Validation& v) {
            if (p.duration <= 0) v.fail("duration must be greater than 0");
            if (p.emission_rate < 0) v.fail("emission_rate must be 0 or more");
            if (p.start_lifetime <= 0) v.fail("start_lifetime must be greater than 0");
            if (p.start_size < 0 || p.end_size < 0) v.fail("start_size and end_size must be 0 or more");
            if (p.spread < 0 || p.spread > 180) v.fail("spread must lie between 0 and 180 degrees");
            if (p.burst < 0) v.fail("burst must be 0 or more");
            // A limit of 0 is valid and simply lets no particle out.
            if (p.max_particles < 0 || p.max_particles > 100000) v.fail("max_particles must lie between 0 and 100000");
            if (p.shape_size.x < 0 || p.shape_size.y < 0 || p.shape_size.z < 0) v.fail("shape_size must not be negative");
            static constexpr std::string_view styles[] = {"smoke", "flash", "sparks", "fire", "rain", "snow", "tracer"};
            if (std::find(std::begin(styles), std::end(styles), p.style) == std::end(styles))
                v.fail("style must be one of smoke, flash, sparks, fire, rain, snow, tracer, not \"" + p.style + "\"");
        });
    }
};

ENG_TYPE_AS(ParticleSystem, ParticleSystem, ParticleSystemFields::describe(t););

}  // namespace eng
