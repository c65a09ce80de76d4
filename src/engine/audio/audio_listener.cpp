/*
 * Lists enabled listeners per world and picks one of them as the world's listener.
 */
#include <fmt/format.h>

#include "platform/audio.hpp"
#include "platform/enabled_list.hpp"
#include "platform/registration.hpp"
#include "platform/world.hpp"

namespace eng {

ENG_TYPE_AS(AudioListener, AudioListener,
    t.field("volume", &AudioListener::volume);
    t.rule([](const AudioListener& l, Validation& v) {
        // Written as a negated range test so that NaN fails too.
        if (!(l.volume >= 0 && l.volume <= 1)) v.fail(fmt::format("volume must lie within 0..1, not {:g}", l.volume));
    }););

AudioListener* AudioListener::first(const World& world) {
    AudioListener* best = nullptr;
    for (AudioListener* listener : EnabledList<AudioListener>::of(world)) {
        if (!listener->is_active_and_enabled()) continue;
        // The lowest serial wins whatever the list order: of 7, 3 and 9, the listener with 3 is
        // chosen.
        if (!best || listener->game_object().serial() < best->game_object().serial()) best = listener;
    }
    return best;
}

void AudioListener::on_enabled() { EnabledList<AudioListener>::add(*this); }

void AudioListener::on_disabled() { EnabledList<AudioListener>::remove(*this); }

}  // namespace eng
