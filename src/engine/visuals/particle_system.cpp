#include "platform/registration.hpp"
#include "platform/visuals.hpp"

namespace eng {

void ParticleSystem::play() {
    emitting_ = true;
    played_ = true;
    time_ = 0;
    since_stop_ = 0;
    ++play_count_;
}

void ParticleSystem::stop() {
    if (emitting_) since_stop_ = 0;
    emitting_ = false;
}

void ParticleSystem::on_enabled() {
    if (play_on_awake) play();
}

void ParticleSystem::frame() {
    const float dt = world().delta_time();
    if (!emitting_) {
        since_stop_ += dt;
        return;
    }
    time_ += dt;
    if (looping || time_ < duration) return;
    emitting_ = false;
    // Particles emitted just before the end live on from the moment emission stopped.
    since_stop_ = time_ - duration;
    time_ = duration;
}

struct ParticleSystemFields {
    static void describe(TypeBuilder<ParticleSystem>& t) {
        t.field("duration", &ParticleSystem::duration);
        t.field("looping", &ParticleSystem::looping);
        t.field("play_on_awake", &ParticleSystem::play_on_awake);
        t.field("emission_rate", &ParticleSystem::emission_rate);
        t.field("start_lifetime", &ParticleSystem::start_lifetime);
        t.state("emitting", &ParticleSystem::emitting_);
        t.state("time", &ParticleSystem::time_);
        t.state("play_count", &ParticleSystem::play_count_);
        t.op("play", &ParticleSystem::play);
        t.op("stop", &ParticleSystem::stop);
        t.rule([](const ParticleSystem& p, Validation& v) {
            if (p.duration <= 0) v.fail("duration must be greater than 0");
            if (p.emission_rate < 0) v.fail("emission_rate must be 0 or more");
            if (p.start_lifetime <= 0) v.fail("start_lifetime must be greater than 0");
        });
    }
};

ENG_TYPE_AS(ParticleSystem, ParticleSystem, ParticleSystemFields::describe(t););

}  // namespace eng
