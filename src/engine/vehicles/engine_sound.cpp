// A car's engine note and tyre skid, driven by what the car reports after each physics step.
#include <algorithm>
#include <cmath>

#include "platform/physics.hpp"
#include "platform/registration.hpp"
#include "platform/vehicles.hpp"
#include "platform/world.hpp"

namespace eng {

ENG_TYPE_AS(EngineSound, EngineSound,
            t.field("engine", &EngineSound::engine);
            t.field("skid", &EngineSound::skid);
            t.field("volume", &EngineSound::volume);
            t.field("idle_volume", &EngineSound::idle_volume);
            t.field("idle_pitch", &EngineSound::idle_pitch);
            t.field("top_pitch", &EngineSound::top_pitch);
            t.field("throttle_pitch", &EngineSound::throttle_pitch);
            t.field("pitch_rate", &EngineSound::pitch_rate);
            t.field("skid_slip_speed", &EngineSound::skid_slip_speed);
            t.field("skid_cornering", &EngineSound::skid_cornering);
            t.field("handbrake_skid_speed", &EngineSound::handbrake_skid_speed);
            t.field("skid_full_speed", &EngineSound::skid_full_speed);
            t.field("skid_volume", &EngineSound::skid_volume);
            t.state("pitch", &EngineSound::pitch);
            t.state("slip_speed", &EngineSound::slip_speed);
            t.state("cornering", &EngineSound::cornering);
            t.state("skidding", &EngineSound::skidding);
            t.rule([](const EngineSound& s, Validation& v) {
                if (!(s.volume >= 0 && s.volume <= 1 && s.idle_volume >= 0 && s.idle_volume <= 1 && s.skid_volume >= 0 &&
                      s.skid_volume <= 1))
                    v.fail("volume, idle_volume and skid_volume must lie within 0..1");
                if (!(s.idle_pitch > 0) || !(s.top_pitch >= s.idle_pitch) || !(s.throttle_pitch >= 0))
                    v.fail("idle_pitch must be above 0, top_pitch at least idle_pitch, throttle_pitch 0 or more");
                if (!(s.pitch_rate > 0)) v.fail("pitch_rate must be above 0");
                if (!(s.skid_slip_speed > 0) || !(s.skid_cornering > 0) || !(s.handbrake_skid_speed >= 0) || !(s.skid_full_speed > 0))
                    v.fail("skid_slip_speed, skid_cornering and skid_full_speed must be above 0, handbrake_skid_speed 0 or more");
                if (!vehicles::car_of(s.game_object())) v.fail("needs a CarController on its object or a parent");
            });)

namespace {
// Once squealing, the tyres keep at it until the slide eases well below where it began, so a
// slide on the edge does not flutter the sound on and off.
constexpr float skid_release_share = 0.7f;
// Locked rear wheels dragged along scrub at about half the car's speed.
constexpr float handbrake_scrub_share = 0.5f;
}  // namespace

float EngineSound::target_pitch(float speed, float throttle) const {
    const CarController* car = vehicles::car_of(game_object());
    const float top_speed = car ? std::max(car->max_speed, 1e-3f) : 1.0f;
    const float revs = std::clamp(std::fabs(speed) / top_speed, 0.0f, 1.0f);
    return idle_pitch + (top_pitch - idle_pitch) * revs + throttle_pitch * std::clamp(throttle, 0.0f, 1.0f);
}

// Set before the sources' own play-on-awake, so a car that appears starts at its idle note
// rather than at the sources' stored pitch and volume for a frame.
void EngineSound::on_enabled() { follow(true); }

void EngineSound::start() { follow(true); }

void EngineSound::frame() { follow(false); }

// How hard the car turns, from its heading one physics step to the next: a car that grips is
// pulled sideways by its speed times its turn rate, and its tyres squeal near their limit.
void EngineSound::physics_step() {
    const CarController* car = vehicles::car_of(game_object());
    if (!car) return;
    vec3 heading = car->transform().forward();
    heading.y = 0;
    const float length = glm::length(heading);
    if (length < 1e-3f) {
        last_heading_ = vec3(0);
        cornering = 0;
        return;
    }
    heading /= length;
    if (glm::length(last_heading_) > 0.5f) {
        const float turned = std::acos(std::clamp(glm::dot(heading, last_heading_), -1.0f, 1.0f));
        cornering = std::fabs(car->speed) * turned / world().fixed_delta_time();
    }
    last_heading_ = heading;
}

void EngineSound::follow(bool at_once) {
    CarController* car = vehicles::car_of(game_object());
    if (!car) return;
    const float throttle = std::clamp(car->input.throttle, 0.0f, 1.0f);
    const float wanted = target_pitch(car->speed, throttle);
    if (at_once || pitch <= 0) {
        pitch = wanted;
    } else {
        const float step = pitch_rate * world().delta_time();
        pitch = pitch < wanted ? std::min(pitch + step, wanted) : std::max(pitch - step, wanted);
    }
    if (AudioSource* note = engine.get()) {
        const float span = std::max(top_pitch + throttle_pitch - idle_pitch, 1e-3f);
        const float load = std::clamp((pitch - idle_pitch) / span, 0.0f, 1.0f);
        note->pitch = pitch;
        note->volume = std::clamp(idle_volume + (volume - idle_volume) * std::max(load, throttle), 0.0f, 1.0f);
    }

    slip_speed = 0;
    if (const auto* body = car->game_object().get_component<Rigidbody>())
        slip_speed = std::fabs(glm::dot(body->velocity(), car->transform().right()));
    // A frozen game (the pause panel) holds the engine's note but not a squeal: nothing slides.
    const bool frozen = world().time_scale() <= 0;
    const bool grounded = car->wheels_on_ground >= 2;
    const bool dragging = car->input.handbrake && std::fabs(car->speed) >= handbrake_skid_speed;
    const float slide_threshold = skidding ? skid_slip_speed * skid_release_share : skid_slip_speed;
    const float turn_threshold = skidding ? skid_cornering * skid_release_share : skid_cornering;
    skidding = !frozen && grounded && (slip_speed >= slide_threshold || cornering >= turn_threshold || dragging);
    AudioSource* tyres = skid.get();
    if (!tyres) return;
    if (skidding) {
        // A hard turn squeals as loud as a slide of that many metres per second per g.
        const float slide = std::max({slip_speed, cornering / 9.81f * skid_slip_speed,
                                      dragging ? std::fabs(car->speed) * handbrake_scrub_share : 0.0f});
        tyres->volume = skid_volume * std::clamp(slide / skid_full_speed, 0.3f, 1.0f);
        if (!tyres->is_playing()) tyres->play();
    } else if (tyres->is_playing()) {
        tyres->stop();
    }
}

}  // namespace eng
