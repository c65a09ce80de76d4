#pragma once
// Stands in where no audio device opens: every voice plays on a clock of its own, advanced with
// the frames, and ends after its clip's length divided by its pitch unless it loops.
#include <unordered_map>

#include "audio_backend.hpp"
#include "platform/pool_allocator.hpp"

namespace eng {

class SilentBackend : public AudioBackend {
public:
    std::string_view name() const override { return "silent"; }
    VoiceId start(const ClipRef& clip, const VoiceParams& params) override;
    void update(VoiceId voice, const VoiceParams& params) override;
    void stop(VoiceId voice) override;
    bool playing(VoiceId voice) const override;
    float offset(VoiceId voice) const override;
    VoiceParams applied(VoiceId voice) const override;
    void advance(float seconds) override;
    void set_paused(bool paused) override { paused_ = paused; }
    bool paused() const override { return paused_; }

private:
    struct Voice {
        ClipRef clip;
        VoiceParams params;
        float offset = 0;
        bool playing = true;
    };
    PooledHashMap<VoiceId, Voice> voices_;  // a voice per shot: pooled
    VoiceId next_ = 1;
    bool paused_ = false;
};

}  // namespace eng
