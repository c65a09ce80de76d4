#pragma once
// The audio backend of a world: plays what sources ask for on the device (or on the silent
// backend where none opens), keeps every voice's parameters in step with its source and with
// the listener once per frame, and shows all of it in the state dump under "audio".
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "audio_backend.hpp"
#include "platform/audio.hpp"
#include "platform/world.hpp"

namespace eng {

class AudioSystem : public System {
public:
    AudioSystem(World& world, std::unique_ptr<AudioBackend> backend);

    // The silent backend when asked for or when no device opens; else OpenAL.
    static std::unique_ptr<AudioBackend> open_backend(bool silent);
    // The world's audio system, installed with the silent backend on first use when the
    // application did not install one.
    static AudioSystem& ensure(World& world);
    static AudioSystem* find(const World& world);

    AudioBackend& backend() const { return *backend_; }

    // Sounds that end (shots, impacts, explosions) often start many at once on one clip. Their
    // summed gain is held to `clip_gain_limit` by turning each of them down by the same factor,
    // and past `clip_voice_limit` of them the quietest (the oldest among equals) is dropped, so a
    // volley neither clips the mix nor piles up voices. Loops (music, engines) keep the gain
    // their sources give them.
    float clip_gain_limit = 1.0f;
    int clip_voice_limit = 8;

    struct VoiceState {
        ClipRef clip;
        bool one_shot = false;
        bool playing = false;
        float remaining = 0;  // seconds until it ends at its pitch; 0 for a loop
        VoiceParams params;   // as the backend holds them
    };
    // Every voice of the source that still sounds: its clip first, then its one-shots.
    std::vector<VoiceState> voices_of(const AudioSource& source) const;
    vec3 listener_position() const { return listener_position_; }

    // ---- the sources' side ----
    void play(AudioSource& source);
    void play_one_shot(AudioSource& source, const ClipRef& clip, float volume_scale);
    void stop(AudioSource& source);
    bool is_playing(const AudioSource& source) const;
    int one_shot_count(const AudioSource& source) const;

    void late_frame() override;
    void frame_end() override;
    void dump(nlohmann::json& state) const override;

private:
    struct Voice {
        VoiceId id = 0;
        ClipRef clip;
        float volume_scale = 1;
        bool one_shot = false;
    };
    struct Entry {
        std::weak_ptr<Component> alive;
        const AudioSource* source = nullptr;
        PooledVector<Voice> voices;
    };
    // A voice that ends, with the parameters its source asks for before the clip's limit.
    struct MixedVoice {
        VoiceId id = 0;
        VoiceParams wanted;
    };
    void mix_in(const AudioClip& clip, VoiceId id, const VoiceParams& wanted);
    void mix_out(const AudioClip& clip, VoiceId id);
    void apply_mix(std::vector<MixedVoice>& voices);
    // Every playing voice that ends, by clip. Each list stays within the clip's voice limit, so
    // finding a voice in it is short.
    std::unordered_map<const AudioClip*, std::vector<MixedVoice>> mixed_;

    Entry* entry_of(const AudioSource& source, bool create);
    const Entry* entry_of(const AudioSource& source) const;
    VoiceParams params_for(const AudioSource& source, float volume_scale) const;
    void update_listener();
    // Looks the listener up at most once a frame: a burst of shots in one physics step would
    // otherwise search every object of the world per sound.
    void update_listener_once_this_frame();
    std::uint64_t listener_frame_ = ~0ull;
    void prune();

    World& world_;
    std::unique_ptr<AudioBackend> backend_;
    std::vector<Entry> entries_;
    // Where each source's entry sits in entries_: every shot starts a sound, and a search of
    // every sounding source per start would grow with the battle.
    // Pooled, since a shot's sound comes and goes in a second.
    PooledHashMap<const AudioSource*, std::size_t> entry_index_;
    vec3 listener_position_{0};
    quat listener_rotation_{1, 0, 0, 0};
    float listener_volume_ = 1;
};

}  // namespace eng
