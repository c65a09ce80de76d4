/*
 * Plays the sounds of audio sources through a backend and keeps their voices in step with the
 * game. Starting a sound works out its parameters from the source, the listener and the player's
 * settings, starts a backend voice and files it under its source. Voices that do not loop are also
 * listed per clip, where their number and summed gain are limited. Each late_frame() drops
 * finished voices, recomputes the rest and sends the results on. A voice thus lives in up to two
 * lists, and whoever removes it from its source must call mix_out() as well.
 */
#include "audio_system.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "openal_backend.hpp"
#include "platform/log.hpp"
#include "platform/user_settings.hpp"
#include "platform/visuals.hpp"
#include "silent_backend.hpp"

namespace eng {

namespace {
// Makes nothing when the world already has an audio system, such as one added by ensure().
const SystemFactories audio_factory("audio", 30, [](World& world, const SystemOptions& options) -> std::unique_ptr<System> {
    if (world.system<AudioSystem>()) return nullptr;
    return std::make_unique<AudioSystem>(world, AudioSystem::open_backend(options.headless));
});

// Linear fades evenly to silence: with distances 1 to 11, a sound 6 away has gain 0.5. Logarithmic
// is minimum over distance: with a minimum of 1, 4 away gives 0.25. The floor on the minimum keeps
// that division away from zero.
float attenuation(const AudioSource& s, float distance) {
    const float min_d = std::max(s.min_distance, 1e-3f);
    const float max_d = std::max(s.max_distance, min_d);
    if (s.rolloff == AudioRolloff::linear) {
        // An empty range would divide by zero, so it becomes a step from full gain to silence.
        if (max_d <= min_d) return distance <= min_d ? 1.0f : 0.0f;
        return std::clamp(1 - (distance - min_d) / (max_d - min_d), 0.0f, 1.0f);
    }
    // Beyond the maximum distance a logarithmic sound stops fading rather than going silent.
    const float d = std::clamp(distance, min_d, max_d);
    return min_d / d;
}
}  // namespace

// A null backend is replaced by the silent one, so the other methods use `backend_` without
// checking it.
AudioSystem::AudioSystem(World& world, std::unique_ptr<AudioBackend> backend)
    : world_(world), backend_(backend ? std::move(backend) : std::make_unique<SilentBackend>()) {}

std::unique_ptr<AudioBackend> AudioSystem::open_backend(bool silent) {
    if (!silent) {
        std::string problem;
        if (auto openal = OpenAlBackend::open(problem)) {
            Log::machine(LogLevel::info, "audio: OpenAL device \"" + openal->device_name() + "\"");
            return openal;
        }
        Log::machine(LogLevel::info, "audio: " + problem + "; using the silent backend");
    }
    return std::make_unique<SilentBackend>();
}

// Adds the system with the silent backend, so no audio device is opened on this path.
AudioSystem& AudioSystem::ensure(World& world) {
    if (auto* s = world.system<AudioSystem>()) return *s;
    return world.add_system(std::make_unique<AudioSystem>(world, std::make_unique<SilentBackend>()));
}

AudioSystem* AudioSystem::find(const World& world) { return world.system<AudioSystem>(); }

// Finds a source's entry by its address, or adds one if `create` is set; otherwise the result may
// be null. prune() shifts and erases entries, so the returned pointer must not be kept across it.
AudioSystem::Entry* AudioSystem::entry_of(const AudioSource& source, bool create) {
    if (auto it = entry_index_.find(&source); it != entry_index_.end()) {
        // A source freed before the next prune may leave its address to a new one.
        Entry& e = entries_[it->second];
        if (!e.alive.expired()) return &e;
    }
    if (!create) return nullptr;
    Entry e;
    // The weak pointer tells whether the raw `source` may still be used. A source not owned by a
    // shared_ptr gives an empty one, which counts as expired, so the next prune() stops its
    // voices.
    e.alive = const_cast<AudioSource&>(source).weak_from_this();
    e.source = &source;
    entries_.push_back(std::move(e));
    // After an address is reused, this points the index at the new entry; the old one stays in
    // `entries_` until prune() stops its voices and removes it.
    entry_index_[&source] = entries_.size() - 1;
    return &entries_.back();
}

const AudioSystem::Entry* AudioSystem::entry_of(const AudioSource& source) const {
    return const_cast<AudioSystem*>(this)->entry_of(source, false);
}

// Many sounds started in one frame share a single listener lookup. late_frame() calls
// update_listener() directly, to pick up movement since then.
void AudioSystem::update_listener_once_this_frame() {
    if (listener_frame_ == world_.frame_count()) return;
    update_listener();
}

void AudioSystem::update_listener() {
    listener_frame_ = world_.frame_count();
    const Transform* t = nullptr;
    listener_volume_ = 1;
    if (auto* listener = AudioListener::first(world_)) {
        listener_volume_ = std::clamp(listener->volume, 0.0f, 1.0f);
        t = &listener->transform();
    }
    // An active camera overrides the listener's place, but the volume still comes from the
    // listener. With neither, the last position and rotation stay in use.
    if (auto* camera = Camera::active(world_)) t = &camera->transform();
    if (!t) return;
    listener_position_ = t->position();
    listener_rotation_ = t->rotation();
}

// Multiplies volume, channel, listener volume and a blend of flat and distance-faded sound. Volume
// 0.8, channel 0.5, listener 1, blend 0.5 and attenuation 0.25 give 0.8 * 0.5 * (0.5 + 0.125) =
// 0.25. The clip's gain limit is applied later, in apply_mix().
VoiceParams AudioSystem::params_for(const AudioSource& s, float volume_scale) const {
    VoiceParams p;
    const float blend = std::clamp(s.spatial_blend, 0.0f, 1.0f);
    const vec3 offset = s.transform().position() - listener_position_;
    const float distance = glm::length(offset);
    // Muting only sets the gain to 0; the voice runs on and is heard from its current place once
    // unmuted. `volume_scale` has no upper bound, so a one-shot may exceed the source's volume.
    const float volume = s.mute ? 0.0f : std::clamp(s.volume, 0.0f, 1.0f) * std::max(volume_scale, 0.0f);
    const auto* player = world_.service<UserSettings>();
    const float channel = player ? std::clamp(s.music ? player->music_volume : player->effects_volume, 0.0f, 1.0f) : 1.0f;
    p.gain = volume * channel * listener_volume_ * ((1 - blend) + blend * attenuation(s, distance));
    p.pitch = std::max(s.pitch, 0.01f);
    p.loop = s.loop;
    // A wide spread draws the sound towards the listener's head, so it comes from all around.
    const float direction = 1 - std::clamp(s.spread, 0.0f, 360.0f) / 360.0f;
    // The inverse rotation turns the world offset into listener space. Blend 0 or spread 360 puts
    // the sound at the listener, and spread 180 halves the offset. The gain is unaffected, as it
    // uses the full distance.
    p.position = blend * direction * (glm::inverse(listener_rotation_) * offset);
    return p;
}

// Adds a started voice to its clip's list, then stops the quietest until the limit is met. The
// newcomer competes too and goes if it is strictly quieter than the rest. With a limit of 2 and
// gains 0.5, 0.3, 0.3, the older 0.3 stops. The owner's entry keeps a stopped voice until prune()
// finds it no longer playing.
void AudioSystem::mix_in(const AudioClip& clip, VoiceId id, const VoiceParams& wanted) {
    auto& voices = mixed_[&clip];
    voices.push_back(MixedVoice{id, wanted});
    const std::size_t cap = static_cast<std::size_t>(std::max(clip_voice_limit, 1));
    while (voices.size() > cap) {
        // The list is in starting order, so the first of the quietest is the oldest of them.
        auto quietest = std::min_element(voices.begin(), voices.end(),
                                         [](const MixedVoice& a, const MixedVoice& b) { return a.wanted.gain < b.wanted.gain; });
        backend_->stop(quietest->id);
        voices.erase(quietest);
    }
    apply_mix(voices);
}

// The remaining voices keep their reduced gain until apply_mix() next runs for this clip.
void AudioSystem::mix_out(const AudioClip& clip, VoiceId id) {
    auto it = mixed_.find(&clip);
    if (it == mixed_.end()) return;
    // An emptied list stays, so the clip's next volley reuses its storage.
    std::erase_if(it->second, [id](const MixedVoice& v) { return v.id == id; });
}

void AudioSystem::apply_mix(std::vector<MixedVoice>& voices) {
    float sum = 0;
    for (const auto& v : voices) sum += v.wanted.gain;
    const float limit = std::max(clip_gain_limit, 0.0f);
    const float scale = sum > limit ? limit / sum : 1.0f;
    for (const auto& v : voices) {
        VoiceParams p = v.wanted;
        p.gain *= scale;
        backend_->update(v.id, p);
    }
}

// Restarts the source's main voice and leaves its one-shots running. The old voice is stopped
// before the clip is checked, so playing a source whose clip was removed still silences it.
void AudioSystem::play(AudioSource& source) {
    Entry& e = *entry_of(source, true);
    for (auto it = e.voices.begin(); it != e.voices.end();)
        if (!it->one_shot) {
            backend_->stop(it->id);
            mix_out(*it->clip, it->id);
            it = e.voices.erase(it);
        } else {
            ++it;
        }
    if (!source.clip) {
        Log::warning(fmt::format("audio source on \"{}\" has no clip to play", source.game_object().path()));
        return;
    }
    update_listener_once_this_frame();
    const VoiceParams p = params_for(source, 1);
    if (VoiceId id = backend_->start(source.clip, p)) {
        // Placed at the front so the main voice is listed before the one-shots. The voice holds
        // its own clip reference, so changing the source's clip does not affect what is playing.
        e.voices.insert(e.voices.begin(), Voice{id, source.clip, 1, false});
        // Looping voices stay out of the clip's list, so they are neither stopped nor turned down
        // by its limits.
        if (!p.loop) mix_in(*source.clip, id, p);
    }
}

void AudioSystem::play_one_shot(AudioSource& source, const ClipRef& clip, float volume_scale) {
    if (!clip) {
        Log::warning(fmt::format("audio source on \"{}\": one-shot without a clip", source.game_object().path()));
        return;
    }
    Entry& e = *entry_of(source, true);
    update_listener_once_this_frame();
    VoiceParams p = params_for(source, volume_scale);
    // A one-shot that inherited the source's loop flag would never finish, and prune() would not
    // clear it away.
    p.loop = false;
    if (VoiceId id = backend_->start(clip, p)) {
        e.voices.push_back(Voice{id, clip, volume_scale, true});
        mix_in(*clip, id, p);
    }
}

// Unlike play(), this ends the one-shots too. The emptied entry is left for prune().
void AudioSystem::stop(AudioSource& source) {
    if (Entry* e = entry_of(source, false)) {
        for (auto& v : e->voices) {
            backend_->stop(v.id);
            mix_out(*v.clip, v.id);
        }
        e->voices.clear();
    }
}

// Counts the main voice only: a source with nothing but one-shots running is not playing.
bool AudioSystem::is_playing(const AudioSource& source) const {
    const Entry* e = entry_of(source);
    if (!e) return false;
    return std::any_of(e->voices.begin(), e->voices.end(),
                       [&](const Voice& v) { return !v.one_shot && backend_->playing(v.id); });
}

int AudioSystem::one_shot_count(const AudioSource& source) const {
    const Entry* e = entry_of(source);
    if (!e) return 0;
    return static_cast<int>(std::count_if(e->voices.begin(), e->voices.end(),
                                          [&](const Voice& v) { return v.one_shot && backend_->playing(v.id); }));
}

std::vector<AudioSystem::VoiceState> AudioSystem::voices_of(const AudioSource& source) const {
    std::vector<VoiceState> out;
    const Entry* e = entry_of(source);
    if (!e) return out;
    for (const auto& v : e->voices) {
        if (!backend_->playing(v.id)) continue;
        VoiceState s;
        s.clip = v.clip;
        s.one_shot = v.one_shot;
        s.playing = true;
        // Read back from the backend, so the gain includes the clip's scaling.
        s.params = backend_->applied(v.id);
        const bool loops = !v.one_shot && s.params.loop;
        // Real seconds left: a 3-second clip at offset 1 with pitch 2 has (3 - 1) / 2 = 1 second
        // to go. A loop has no end and reports 0.
        s.remaining = loops ? 0.0f : std::max(0.0f, (v.clip->length() - backend_->offset(v.id)) / std::max(s.params.pitch, 0.01f));
        out.push_back(std::move(s));
    }
    return out;
}

void AudioSystem::prune() {
    for (auto& e : entries_) {
        // The order matters: `source` is a raw pointer and may be followed only while `alive` has
        // not expired.
        const bool gone = e.alive.expired() || e.source->destroyed();
        for (auto it = e.voices.begin(); it != e.voices.end();) {
            if (gone || !backend_->playing(it->id)) {
                backend_->stop(it->id);
                // Without this a finished voice would still count towards its clip's voice limit
                // and summed gain.
                mix_out(*it->clip, it->id);
                it = e.voices.erase(it);
            } else {
                ++it;
            }
        }
    }
    auto end = std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.voices.empty(); });
    if (end == entries_.end()) return;
    entries_.erase(end, entries_.end());
    // Erasing shifts later entries down, so the stored positions are stale and the index is
    // rebuilt.
    entry_index_.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (!entries_[i].alive.expired()) entry_index_[entries_[i].source] = i;
}

void AudioSystem::late_frame() {
    // Sound plays in real time: a frozen game keeps its music and its last shots.
    backend_->advance(world_.unscaled_delta_time());
    // Must come before the loop below, which follows each entry's `source` without checking that
    // it is still alive.
    prune();
    update_listener();
    for (auto& e : entries_)
        for (auto& v : e.voices) {
            VoiceParams p = params_for(*e.source, v.volume_scale);
            if (v.one_shot) p.loop = false;
            auto mixed = mixed_.find(v.clip.get());
            MixedVoice* m = nullptr;
            if (mixed != mixed_.end())
                for (auto& candidate : mixed->second)
                    if (candidate.id == v.id) m = &candidate;
            if (p.loop) {
                // A source switched to looping since it started: out of the clip's limit.
                if (m) mix_out(*v.clip, v.id);
                backend_->update(v.id, p);
            } else if (m) {
                // Only the wanted values change here; apply_mix() sends them once the whole clip
                // is known, since the scale depends on the sum.
                m->wanted = p;
            } else {
                // A source that stopped looping since it started joins its clip's list. Its gain
                // is limited from this frame on, while the voice count is next checked in
                // mix_in().
                mixed_[v.clip.get()].push_back(MixedVoice{v.id, p});
            }
        }
    for (auto& [clip, voices] : mixed_) apply_mix(voices);
}

// Sources destroyed since late_frame() lose their voices here instead of sounding on into the next
// frame.
void AudioSystem::frame_end() { prune(); }

// Lists the sources that have an entry, in entry order. "volume" and "pitch" are the source's own
// raw fields, while each voice shows the values the backend holds after clamping, roll-off and
// clip scaling.
void AudioSystem::dump(nlohmann::json& state) const {
    nlohmann::json sources = nlohmann::json::array();
    for (const auto& e : entries_) {
        if (e.alive.expired() || e.source->destroyed()) continue;
        const AudioSource& s = *e.source;
        nlohmann::json voices = nlohmann::json::array();
        for (const auto& v : voices_of(s))
            voices.push_back({{"clip", v.clip->name},
                              {"one_shot", v.one_shot},
                              {"remaining", v.remaining},
                              {"gain", v.params.gain},
                              {"pitch", v.params.pitch},
                              {"loop", v.params.loop}});
        sources.push_back({{"object", s.game_object().path()},
                           {"clip", s.clip ? nlohmann::json(s.clip->name) : nlohmann::json(nullptr)},
                           {"playing", is_playing(s)},
                           {"volume", s.volume},
                           {"pitch", s.pitch},
                           {"spatial_blend", s.spatial_blend},
                           {"rolloff", s.rolloff == AudioRolloff::linear ? "linear" : "logarithmic"},
                           {"max_distance", s.max_distance},
                           {"spread", s.spread},
                           {"mute", s.mute},
                           {"loop", s.loop},
                           {"voices", std::move(voices)}});
    }
    // Which device plays is the machine's affair (the boot says so in a machine line); the voices
    // run on the frame clock with either backend, so a replay dumps what the run dumped.
    state["audio"] = {{"listener", {listener_position_.x, listener_position_.y, listener_position_.z}},
                      {"sources", std::move(sources)}};
}

}  // namespace eng
