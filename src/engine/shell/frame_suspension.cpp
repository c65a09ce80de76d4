/*
 * Keeps a bit set of reasons to be away, pausing the audio when the first one arrives and
 * releasing it when the last one clears.
 */
#include "engine/shell/frame_suspension.hpp"

#include "engine/audio/audio_system.hpp"

namespace eng {

void FrameSuspension::suspend(Reason reason) {
    const bool was = suspended();
    reasons_ |= static_cast<unsigned>(reason);
    if (!was) apply_to_audio();
}

void FrameSuspension::resume(Reason reason) {
    // A resume with nothing held must not set returned_, or an ordinary frame would lose its
    // measured length.
    if (!suspended()) return;
    reasons_ &= ~static_cast<unsigned>(reason);
    if (suspended()) return;
    returned_ = true;
    apply_to_audio();
}

std::optional<double> FrameSuspension::frame_length(double real_seconds) {
    if (suspended()) return std::nullopt;
    if (!returned_) return real_seconds;
    returned_ = false;
    return world_.real_frame_seconds();
}

void FrameSuspension::apply_to_audio() const {
    if (auto* audio = AudioSystem::find(world_)) audio->backend().set_paused(suspended());
}

}  // namespace eng
