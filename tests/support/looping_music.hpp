#pragma once
// A world's audio with one voice: ten seconds of looping music heard by a listener, playing from
// the start. The silent backend keeps the voice's offset, so a test sees where the music stands.
#include <memory>

#include "engine/audio/audio_system.hpp"
#include "engine/audio/silent_backend.hpp"
#include "platform/world.hpp"

namespace test_support {

struct LoopingMusic {
    eng::AudioSystem* audio = nullptr;
    eng::AudioSource* music = nullptr;
};

inline LoopingMusic play_looping_music(eng::World& world) {
    LoopingMusic out;
    out.audio = &world.add_system(std::make_unique<eng::AudioSystem>(world, std::make_unique<eng::SilentBackend>()));
    world.create_object("Ears").add_component<eng::AudioListener>();
    auto clip = std::make_shared<eng::AudioClip>();
    clip->name = "music";
    clip->samples.assign(22050 * 10, 1000);
    out.music = &world.create_object("Music").add_component<eng::AudioSource>();
    out.music->clip = clip;
    out.music->loop = true;
    out.music->play();
    return out;
}

}  // namespace test_support
