#pragma once
// Audio: clips loaded from WAV files (asset kind "clip"), sources that play them flat or
// positioned in the world, and the listener that hears them.
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "platform/object.hpp"
#include "platform/reflect.hpp"

namespace eng {

// 16-bit PCM samples, interleaved when there are two channels.
struct AudioClip {
    std::string name;
    int sample_rate = 22050;
    int channels = 1;
    std::vector<std::int16_t> samples;

    float length() const {
        return sample_rate > 0 && channels > 0 ? static_cast<float>(samples.size()) / static_cast<float>(channels * sample_rate)
                                               : 0.0f;
    }
};
using ClipRef = std::shared_ptr<const AudioClip>;

// Scene files name a clip by its file name in assets/sounds/ without ".wav".
template <>
struct FieldCodec<ClipRef> {
    static std::string kind();
    static nlohmann::json dump(const ClipRef& clip);
    static std::string load(ClipRef& clip, const nlohmann::json& value, LoadContext& ctx);
};
extern template struct ErasedCodec<ClipRef>;

// How a positioned sound fades with distance: logarithmic (the default) falls as
// min_distance / distance; linear falls evenly from min_distance to silence at max_distance.
enum class AudioRolloff { logarithmic, linear };

template <>
struct FieldCodec<AudioRolloff> {
    static std::string kind();
    static nlohmann::json dump(AudioRolloff rolloff);
    static std::string load(AudioRolloff& rolloff, const nlohmann::json& value, LoadContext& ctx);
};
extern template struct ErasedCodec<AudioRolloff>;

class AudioSource : public Component {
public:
    ClipRef clip;
    float volume = 1;          // 0..1
    float pitch = 1;           // playback speed factor
    float spatial_blend = 0;   // 0 flat, 1 fully positioned
    AudioRolloff rolloff = AudioRolloff::logarithmic;
    float min_distance = 1;
    float max_distance = 500;
    float spread = 0;          // degrees, 0..360: 360 sounds from all around
    bool mute = false;
    bool loop = false;
    bool play_on_awake = true;
    // Music is heard at the player's music volume, every other sound at the effects volume.
    bool music = false;

    // Plays `clip` from its start, replacing what this source's own clip was playing.
    void play();
    // Plays `clip` once beside whatever else the source plays, at volume × volume_scale.
    void play_one_shot(const ClipRef& clip, float volume_scale = 1);
    // Stops the clip and every one-shot.
    void stop();
    bool is_playing() const;
    // One-shots still sounding on this source.
    int one_shot_count() const;

    void on_enabled() override;
    void on_disabled() override;
};

// Where sounds are heard from: the active camera when the world has one, else this object.
class AudioListener : public Component {
public:
    float volume = 1;  // master volume, 0..1

    // The enabled listener whose object was created first, or null. Asked every frame and by
    // every sound that starts, so the world keeps its enabled listeners in a short list instead
    // of searching every object.
    static AudioListener* first(const World& world);

    void on_enabled() override;
    void on_disabled() override;
};

}  // namespace eng
