/*
 * Forwards playback requests to the world's AudioSystem and registers the source's fields,
 * operations and limits. Starting a sound goes through ensure, while stopping and querying use
 * find and accept null, so a world without an audio system reports nothing playing and no
 * one-shots.
 */
#include <fmt/format.h>

#include "audio_system.hpp"
#include "platform/registration.hpp"

namespace eng {

void AudioSource::play() { AudioSystem::ensure(world()).play(*this); }

void AudioSource::play_one_shot(const ClipRef& one_shot, float volume_scale) {
    AudioSystem::ensure(world()).play_one_shot(*this, one_shot, volume_scale);
}

void AudioSource::stop() {
    if (auto* s = AudioSystem::find(world())) s->stop(*this);
}

bool AudioSource::is_playing() const {
    auto* s = AudioSystem::find(world());
    return s && s->is_playing(*this);
}

int AudioSource::one_shot_count() const {
    auto* s = AudioSystem::find(world());
    return s ? s->one_shot_count(*this) : 0;
}

void AudioSource::on_enabled() {
    // Runs on every enabling, not just the first, so disabling a source and enabling it again
    // starts its clip anew.
    if (play_on_awake && clip) play();
}

void AudioSource::on_disabled() { stop(); }

namespace {
void check_range(Validation& v, const char* name, float value, float low, float high) {
    // The negated test also rejects NaN. A volume of 1.5 reads "volume must lie within 0..1, not
    // 1.5".
    if (!(value >= low && value <= high)) v.fail(fmt::format("{} must lie within {:g}..{:g}, not {:g}", name, low, high, value));
}
}  // namespace

ENG_TYPE_AS(AudioSource, AudioSource,
    t.field("clip", &AudioSource::clip);
    t.field("volume", &AudioSource::volume);
    t.field("pitch", &AudioSource::pitch);
    t.field("spatial_blend", &AudioSource::spatial_blend);
    t.field("rolloff", &AudioSource::rolloff);
    t.field("min_distance", &AudioSource::min_distance);
    t.field("max_distance", &AudioSource::max_distance);
    t.field("spread", &AudioSource::spread);
    t.field("mute", &AudioSource::mute);
    t.field("loop", &AudioSource::loop);
    t.field("music", &AudioSource::music);
    t.field("play_on_awake", &AudioSource::play_on_awake);
    t.op("play", &AudioSource::play);
    t.op("stop", &AudioSource::stop);
    t.rule([](const AudioSource& s, Validation& v) {
        check_range(v, "volume", s.volume, 0, 1);
        check_range(v, "spatial_blend", s.spatial_blend, 0, 1);
        check_range(v, "spread", s.spread, 0, 360);
        if (!(s.pitch > 0)) v.fail("pitch must be greater than 0");
        if (!(s.min_distance > 0)) v.fail("min_distance must be greater than 0");
        // The comparison with min_distance runs only for a positive maximum, so a minimum of 1
        // with a maximum of 0 gives one message, not two. Equal distances pass.
        if (!(s.max_distance > 0)) v.fail("max_distance must be greater than 0");
        else if (s.max_distance < s.min_distance) v.fail("max_distance must not be below min_distance");
    }););

}  // namespace eng
