#pragma once
// The narrow interface between the audio system and a device: voices that play a clip with a
// gain, a pitch and a position relative to the listener. The system works out every parameter
// (roll-off included), so both backends hear the same values.
#include <cstdint>
#include <string_view>

#include "platform/audio.hpp"

namespace eng {

struct VoiceParams {
    float gain = 1;       // after volume, mute, roll-off and the listener's volume
    float pitch = 1;
    vec3 position{0};     // listener space: x right, y up, z forward; 0 for a flat sound
    bool loop = false;
};

using VoiceId = std::uint32_t;

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual std::string_view name() const = 0;
    // 0 when the backend has no voice left.
    virtual VoiceId start(const ClipRef& clip, const VoiceParams& params) = 0;
    virtual void update(VoiceId voice, const VoiceParams& params) = 0;
    virtual void stop(VoiceId voice) = 0;
    virtual bool playing(VoiceId voice) const = 0;
    // Seconds of the clip played so far.
    virtual float offset(VoiceId voice) const = 0;
    // What the device holds for the voice, read back from it.
    virtual VoiceParams applied(VoiceId voice) const = 0;
    // Moves time on for backends that keep their own clock; real devices play on by themselves.
    virtual void advance(float /*seconds*/) {}
    // Holds every voice where it is (the app is away: minimised, unfocused, in the background)
    // and lets them play on from there.
    virtual void set_paused(bool /*paused*/) {}
    virtual bool paused() const { return false; }
};

}  // namespace eng
