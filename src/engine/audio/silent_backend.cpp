/*
 * Moves each playing voice's offset forward by frame time times pitch; a voice that reaches its
 * clip's end without looping stays in the map, no longer playing, until stop erases it.
 */
#include "silent_backend.hpp"

#include <cmath>

namespace eng {

VoiceId SilentBackend::start(const ClipRef& clip, const VoiceParams& params) {
    const VoiceId id = next_++;
    // A voice with a null or zero-length clip starts as not playing, so advance neither
    // dereferences a missing clip nor wraps by a zero length.
    voices_[id] = Voice{clip, params, 0, clip && clip->length() > 0};
    return id;
}

void SilentBackend::update(VoiceId voice, const VoiceParams& params) {
    if (auto it = voices_.find(voice); it != voices_.end()) it->second.params = params;
}

void SilentBackend::stop(VoiceId voice) { voices_.erase(voice); }

bool SilentBackend::playing(VoiceId voice) const {
    auto it = voices_.find(voice);
    return it != voices_.end() && it->second.playing;
}

float SilentBackend::offset(VoiceId voice) const {
    auto it = voices_.find(voice);
    return it == voices_.end() ? 0.0f : it->second.offset;
}

VoiceParams SilentBackend::applied(VoiceId voice) const {
    auto it = voices_.find(voice);
    return it == voices_.end() ? VoiceParams{} : it->second.params;
}

void SilentBackend::advance(float seconds) {
    if (paused_) return;
    for (auto& [id, v] : voices_) {
        if (!v.playing) continue;
        const float length = v.clip->length();
        v.offset += seconds * std::max(v.params.pitch, 0.0f);
        if (v.offset < length) continue;
        if (v.params.loop) {
            // Keeps the overshoot, so the loop stays in time: offset 1.4 in a 1.5 s clip plus 0.25
            // s gives 1.65, which wraps to 0.15.
            v.offset = std::fmod(v.offset, length);
        } else {
            v.offset = length;
            v.playing = false;
        }
    }
}

}  // namespace eng
