#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "platform/audio.hpp"
#include "platform/registration.hpp"
#include "platform/world.hpp"

namespace eng {

namespace {
// The enabled listeners of one world, in the order they were enabled.
struct EnabledListeners {
    std::vector<AudioListener*> listeners;
};

EnabledListeners& enabled_listeners(World& world) {
    if (auto* list = world.service<EnabledListeners>()) return *list;
    world.set_service(std::make_shared<EnabledListeners>());
    return *world.service<EnabledListeners>();
}
}  // namespace

ENG_TYPE_AS(AudioListener, AudioListener,
    t.field("volume", &AudioListener::volume);
    t.rule([](const AudioListener& l, Validation& v) {
        if (!(l.volume >= 0 && l.volume <= 1)) v.fail(fmt::format("volume must lie within 0..1, not {:g}", l.volume));
    }););

AudioListener* AudioListener::first(const World& world) {
    auto* list = world.service<EnabledListeners>();
    if (!list) return nullptr;
    AudioListener* best = nullptr;
    for (AudioListener* listener : list->listeners) {
        if (!listener->is_active_and_enabled()) continue;
        if (!best || listener->game_object().serial() < best->game_object().serial()) best = listener;
    }
    return best;
}

void AudioListener::on_enabled() { enabled_listeners(world()).listeners.push_back(this); }

void AudioListener::on_disabled() { std::erase(enabled_listeners(world()).listeners, this); }

}  // namespace eng
