#pragma once
// Plays voices on an OpenAL Soft device. Positions arrive relative to the listener, so the
// OpenAL listener stays at the origin and OpenAL's own distance model is switched off. Whether a
// voice still plays, and how far it got, follow the frames (the silent backend's clock), not the
// device's own clock: the game then sees the same voices as a replay without a device.
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "audio_backend.hpp"
#include "platform/pool_allocator.hpp"
#include "silent_backend.hpp"

namespace eng {

class OpenAlBackend : public AudioBackend {
public:
    // Null (with `problem` set) when no device opens.
    static std::unique_ptr<OpenAlBackend> open(std::string& problem);
    ~OpenAlBackend() override;

    std::string_view name() const override { return "openal"; }
    const std::string& device_name() const { return device_name_; }
    VoiceId start(const ClipRef& clip, const VoiceParams& params) override;
    void update(VoiceId voice, const VoiceParams& params) override;
    void stop(VoiceId voice) override;
    bool playing(VoiceId voice) const override;
    float offset(VoiceId voice) const override;
    VoiceParams applied(VoiceId voice) const override;
    void advance(float seconds) override;
    void set_paused(bool paused) override;
    bool paused() const override { return clock_.paused(); }

private:
    OpenAlBackend() = default;
    unsigned buffer_for(const ClipRef& clip);
    // A source whose voice is over waits, rewound and without its buffer, for the next voice.
    void release(unsigned source);

    void* device_ = nullptr;   // ALCdevice
    void* context_ = nullptr;  // ALCcontext
    std::string device_name_;
    // Buffers live as long as the backend; the clip pointer keeps its samples alive too.
    std::map<const AudioClip*, std::pair<ClipRef, unsigned>> buffers_;
    PooledHashMap<VoiceId, unsigned> sources_;  // a voice per shot: pooled
    SilentBackend clock_;           // the voices as the game sees them
    std::vector<unsigned> ending_;  // sources of voices over on the clock, let to finish their last samples
    std::vector<unsigned> spare_;   // sources of voices gone: every shot's voice takes one
};

}  // namespace eng
