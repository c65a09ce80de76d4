/*
 * Checks what the game hears from its audio sources: gain, pitch, position, how long voices last
 * and which are kept when many start at once. Sources belong to a world; AudioSystem turns their
 * settings into voices on a backend, and world.step() moves time on and brings those voices up to
 * date, so most checks set fields, step, then read voices_of(). The parameterised tests run the
 * same body on the silent backend and on OpenAL and expect the same numbers from both. The
 * remaining ones use the silent backend for timing, listener choice, state dumps and installation.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "engine/audio/audio_system.hpp"
#include "engine/audio/openal_backend.hpp"
#include "engine/audio/silent_backend.hpp"
#include "platform/log.hpp"
#include "platform/visuals.hpp"

namespace {

using eng::AudioSource;
using eng::AudioSystem;
using eng::vec3;

// Tests never play through speakers: unless told otherwise, OpenAL Soft opens its null output,
// which runs the same mixer and source state without a sound card.
const bool quiet_openal = [] { return setenv("ALSOFT_DRIVERS", "null", 0) == 0; }();

// Makes a clip of constant non-zero samples, 22050 for each second. Rate and channel count stay at
// AudioClip's defaults, and the timing tests count on those making length() equal to the seconds
// asked for.
eng::ClipRef make_clip(const char* name, float seconds) {
    auto clip = std::make_shared<eng::AudioClip>();
    clip->name = name;
    clip->samples.assign(static_cast<std::size_t>(seconds * 22050), 1000);
    return clip;
}

enum class Backend { silent, openal };

// Gives each test a fresh world with one listener and a system on the backend under test, so
// voices and objects do not carry over from one test to the next.
class AudioBackends : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        (void)quiet_openal;
        std::unique_ptr<eng::AudioBackend> backend;
        if (GetParam() == Backend::openal) {
            std::string problem;
            auto openal = eng::OpenAlBackend::open(problem);
            // Skipping here returns from SetUp before the system exists, and googletest then
            // leaves out the test body, so the null audio pointer is not used.
            if (!openal) GTEST_SKIP() << "no OpenAL device: " << problem;
            backend = std::move(openal);
        } else {
            backend = std::make_unique<eng::SilentBackend>();
        }
        // Ownership passes from the backend to the system and from the system to the world. The
        // fixture keeps a plain pointer, good for as long as the world lives.
        audio = &world.add_system(std::make_unique<AudioSystem>(world, std::move(backend)));
        auto& ears = world.create_object("Ears");
        ears.add_component<eng::AudioListener>();
        listener = &ears;
    }

    // Each source gets an object of its own, so a test can move or destroy one without touching
    // the others. The world owns the object; the reference is dead once the object is destroyed.
    AudioSource& add_source(vec3 position) {
        auto& o = world.create_object("Speaker");
        o.transform().set_position(position);
        return o.add_component<AudioSource>();
    }

    eng::World world;
    AudioSystem* audio = nullptr;
    eng::GameObject* listener = nullptr;
    eng::ClipRef shot = make_clip("shot", 1.0f);
};

TEST_P(AudioBackends, BackendHoldsTheWorkedOutParameters) {
    struct Case {
        const char* name;
        float spatial_blend;
        eng::AudioRolloff rolloff;
        float max_distance;
        float distance;
        float volume;
        bool mute;
        float expected_gain;
    };
    using R = eng::AudioRolloff;
    // The distances work out with a minimum distance of 1. Linear at 26 of 51 gives (51 - 26) /
    // (51 - 1) = 0.5; logarithmic at 4 gives 1 / 4, and past a maximum of 10 it stays at 1 / 10.
    // Half blend mixes the flat and the distant gain: 0.5 * 1 + 0.5 * 0.5 = 0.75.
    const Case cases[] = {
        {"flat ignores distance", 0, R::linear, 50, 40, 0.8f, false, 0.8f},
        {"linear halfway", 1, R::linear, 51, 26, 1, false, 0.5f},
        {"linear beyond the maximum", 1, R::linear, 50, 60, 1, false, 0},
        {"logarithmic", 1, R::logarithmic, 500, 4, 1, false, 0.25f},
        {"logarithmic stops fading at the maximum", 1, R::logarithmic, 10, 40, 1, false, 0.1f},
        {"half blend", 0.5f, R::linear, 51, 26, 1, false, 0.75f},
        {"muted", 0, R::linear, 50, 1, 1, true, 0},
        {"volume above 1 is held at 1", 0, R::linear, 50, 1, 3, false, 1},
    };
    for (const auto& c : cases) {
        AudioSource& s = add_source({c.distance, 0, 0});
        s.clip = shot;
        s.spatial_blend = c.spatial_blend;
        s.rolloff = c.rolloff;
        s.max_distance = c.max_distance;
        s.volume = c.volume;
        s.mute = c.mute;
        s.pitch = 1.25f;
        s.play();
        world.step(1.0 / 60);
        // The position is scaled by the blend as well: half blend at distance 26 is held at x =
        // 13, and a flat source sits at the listener itself.
        auto voices = audio->voices_of(s);
        ASSERT_EQ(voices.size(), 1u) << c.name;
        EXPECT_NEAR(voices[0].params.gain, c.expected_gain, 1e-4f) << c.name;
        EXPECT_NEAR(voices[0].params.pitch, 1.25f, 1e-5f) << c.name;
        // A gain of 0, by mute or by distance, does not end the voice: it goes on in silence and
        // still counts as playing.
        EXPECT_TRUE(s.is_playing()) << c.name;
        // The listener looks along +z, so a source at +x sounds from its right.
        EXPECT_NEAR(voices[0].params.position.x, c.spatial_blend * c.distance, 1e-3f) << c.name;
        // Stopping before the next case matters because the cases share one clip, and voices of
        // one clip that sound together can be turned down.
        s.stop();
        EXPECT_FALSE(s.is_playing()) << c.name;
    }
}

TEST_P(AudioBackends, ParameterChangesReachThePlayingVoice) {
    AudioSource& s = add_source({0, 0, 10});
    s.clip = shot;
    s.loop = true;
    s.play();
    world.step(1.0 / 60);
    // Changed fields are picked up by the next step; the voice that is already playing takes them
    // on without being started again.
    s.volume = 0.3f;
    s.pitch = 0.7f;
    s.spatial_blend = 1;
    s.spread = 360;  // all around: no direction left
    world.step(1.0 / 60);
    // This is a copy, so it has to be fetched again after each step to see new values.
    auto v = audio->voices_of(s).at(0);
    // The rolloff is left at its default, and the source is 10 away: 0.3 * 1 / 10 = 0.03. The gain
    // still comes from the real distance although the full spread pulls the held position in to
    // the listener.
    EXPECT_NEAR(v.params.gain, 0.3f * (1.0f / 10), 1e-4f);
    EXPECT_NEAR(v.params.pitch, 0.7f, 1e-5f);
    EXPECT_TRUE(v.params.loop);
    EXPECT_NEAR(glm::length(v.params.position), 0, 1e-4f);
    // Turning the listener to face the source puts it straight ahead.
    s.spread = 0;
    listener->transform().set_rotation(eng::math::identity());
    world.step(1.0 / 60);
    v = audio->voices_of(s).at(0);
    EXPECT_NEAR(v.params.position.z, 10, 1e-3f);
    // Held positions are relative to the listener. The source stays at z = 10 in the world, but
    // after this quarter turn the same spot is at x = -10 for the ears.
    listener->transform().set_rotation(eng::math::euler({0, 90, 0}));  // now facing +x
    world.step(1.0 / 60);
    v = audio->voices_of(s).at(0);
    EXPECT_NEAR(v.params.position.x, -10, 1e-3f);  // the source is on its left
}

TEST_P(AudioBackends, OneShotsPlayBesideTheClipAndStopWithIt) {
    AudioSource& s = add_source({0, 0, 0});
    s.clip = make_clip("music", 2);
    s.loop = true;
    s.play();
    s.play_one_shot(shot, 0.25f);  // together under the clip's gain limit, so neither is turned down
    s.play_one_shot(shot, 0.5f);
    EXPECT_TRUE(s.is_playing());
    EXPECT_EQ(s.one_shot_count(), 2);
    world.step(1.0 / 60);
    auto voices = audio->voices_of(s);
    // The clip's own voice comes first, then the one-shots in the order they were started; the
    // indexes below rely on that.
    ASSERT_EQ(voices.size(), 3u);
    EXPECT_FALSE(voices[0].one_shot);
    EXPECT_EQ(voices[0].clip->name, "music");
    EXPECT_TRUE(voices[1].one_shot);
    EXPECT_FALSE(voices[1].params.loop);  // a one-shot never loops, even on a looping source
    EXPECT_NEAR(voices[2].params.gain, 0.5f, 1e-4f);
    // Playing again restarts the clip and leaves the one-shots alone.
    s.play();
    EXPECT_EQ(s.one_shot_count(), 2);
    // stop() ends the clip and its one-shots at once: the checks below pass without another step.
    s.stop();
    EXPECT_FALSE(s.is_playing());
    EXPECT_EQ(s.one_shot_count(), 0);
    EXPECT_TRUE(audio->voices_of(s).empty());
}

TEST_P(AudioBackends, DestroyedOrDisabledSourcesFallSilent) {
    AudioSource& a = add_source({0, 0, 0});
    a.clip = shot;
    a.play();
    auto& holder = a.game_object();
    // The delay is half a second. After a step of 0.25 the source still plays; the next 0.3 brings
    // the total to 0.55, past the delay.
    world.destroy(holder, 0.5f);
    world.step(0.25);
    EXPECT_TRUE(a.is_playing());
    world.step(0.3);
    // The source is gone by now, so its reference must not be used. The state dump shows the
    // result without touching it.
    nlohmann::json state = world.dump_state();
    EXPECT_TRUE(state["audio"]["sources"].empty());

    AudioSource& b = add_source({0, 0, 0});
    b.clip = shot;
    b.play();
    // Disabling silences the source straight away, with no step in between.
    b.set_enabled(false);
    EXPECT_FALSE(b.is_playing());
}

TEST_P(AudioBackends, PlayOnAwakeAndMissingClips) {
    auto& o = world.create_object("Music");
    // The object is switched off while the clip is assigned. Switching it on is what starts the
    // sound, and by then the clip has to be there.
    o.set_active(false);
    auto& s = o.add_component<AudioSource>();
    s.clip = shot;
    o.set_active(true);
    EXPECT_TRUE(s.is_playing());

    auto& silent = world.create_object("NoClip").add_component<AudioSource>();
    // Capturing starts after the component is added, so the messages checked below come from the
    // two calls that follow.
    eng::LogCapture log;
    silent.play();
    silent.play_one_shot(nullptr);
    EXPECT_FALSE(silent.is_playing());
    EXPECT_TRUE(log.contains("audio source on \"NoClip\" has no clip to play"));
    EXPECT_TRUE(log.contains("one-shot without a clip"));
}

// The game sees its voices on the frame clock whichever device plays them, so a run and its
// replay without a device agree on what still plays and how far it got.
TEST_P(AudioBackends, VoicesFollowTheFramesNotTheDevicesClock) {
    AudioSource& s = add_source({0, 0, 0});
    s.pitch = 2;
    s.play_one_shot(shot);  // one second at double pitch: half a second of frames
    // Fifteen frames are a quarter of a second, half of the sound's half second. What remains is
    // counted in seconds of playing time at the current pitch, not in seconds of the clip.
    for (int i = 0; i < 15; ++i) world.step(1.0 / 60);
    auto voices = audio->voices_of(s);
    ASSERT_EQ(voices.size(), 1u) << "still playing after a quarter of a second";
    EXPECT_NEAR(voices[0].remaining, 0.25f, 1e-3f);
    // That makes 31 frames, one more than the 30 that fill half a second, so rounding in the
    // summed steps cannot leave a sliver of the voice.
    for (int i = 0; i < 16; ++i) world.step(1.0 / 60);
    EXPECT_EQ(s.one_shot_count(), 0) << "over after half a second of frames, however fast they ran";
    EXPECT_TRUE(audio->voices_of(s).empty());
}

// Voices come and go by the thousand; a voice that follows ended ones (their sources handed on)
// starts with its own parameters, whatever the ones before it had set.
TEST_P(AudioBackends, AVoiceAfterEndedOnesHoldsOnlyItsOwnParameters) {
    // Works on the backend directly, with no AudioSource behind the voices, so the parameters read
    // back are the ones handed to start().
    eng::AudioBackend& backend = audio->backend();
    eng::VoiceParams loud_loop;
    loud_loop.gain = 0.9f;
    loud_loop.pitch = 1.7f;
    loud_loop.loop = true;
    loud_loop.position = {4, 0, -2};
    std::vector<eng::VoiceId> ended;
    for (int i = 0; i < 6; ++i) ended.push_back(backend.start(shot, loud_loop));
    // The six are stopped before the next voice starts, which gives the backend the chance to hand
    // on what they used.
    for (eng::VoiceId id : ended) backend.stop(id);
    eng::VoiceParams quiet;
    quiet.gain = 0.25f;
    quiet.pitch = 0.5f;
    quiet.position = {0, 1, 3};
    // quiet leaves loop at its default, which the check below expects to be false. Anything left
    // from the looping voices would show there.
    const eng::VoiceId next = backend.start(make_clip("click", 0.1f), quiet);
    // An id of 0 stands for no voice, so reading parameters back makes sense only past this line.
    ASSERT_NE(next, 0u);
    const eng::VoiceParams held = backend.applied(next);
    EXPECT_NEAR(held.gain, 0.25f, 1e-5f);
    EXPECT_NEAR(held.pitch, 0.5f, 1e-5f);
    EXPECT_FALSE(held.loop);
    EXPECT_NEAR(held.position.y, 1, 1e-5f);
    EXPECT_NEAR(held.position.z, 3, 1e-5f);
    EXPECT_TRUE(backend.playing(next));
    // An ended id must stay ended, even when the new voice has taken over its source.
    for (eng::VoiceId id : ended) EXPECT_FALSE(backend.playing(id));
    // A tenth of a second at half pitch: over after a fifth of a second, not looping on.
    backend.advance(0.25f);
    EXPECT_FALSE(backend.playing(next));
}

// A volley on one clip: each explosion its own object, as the game makes them, all started in one
// frame. Whatever their number, what they add up to stays within the clip's limit, the loudest
// are the ones kept, and the music and other clips are not turned down with them.
TEST_P(AudioBackends, SimultaneousVoicesOfOneClipNeverSumAboveTheLimit) {
    struct Volley {
        const char* name;
        std::vector<float> volumes;
        int kept;
    };
    // In the last volley eight of ten are kept: the seven at 1 and the one at 0.6. The 0.6 comes
    // ninth and takes the place of 0.2, and the 0.1 that follows is quieter than what is held and
    // finds no room.
    const std::vector<Volley> volleys = {
        {"one explosion keeps its full gain", {1}, 1},
        {"two quiet ones fit under the limit as they are", {0.4f, 0.5f}, 2},
        {"two loud ones share the limit", {1, 1}, 2},
        {"a full set at the voice limit", std::vector<float>(8, 0.9f), 8},
        {"twenty at once: the voice limit holds", std::vector<float>(20, 1), 8},
        {"the quietest is dropped first", {0.2f, 1, 1, 1, 1, 1, 1, 1, 0.6f, 0.1f}, 8},
    };
    // Adds up the gains actually applied, after any turning down, and counts the voices. A source
    // whose voice was dropped adds nothing to either.
    auto sum_of = [&](const std::vector<AudioSource*>& sources) {
        float sum = 0;
        int count = 0;
        for (auto* s : sources)
            for (const auto& v : audio->voices_of(*s)) {
                sum += v.params.gain;
                ++count;
            }
        return std::pair{sum, count};
    };
    // Two seconds outlast the three frames of a volley, so a voice missing from the count was
    // dropped and did not simply end.
    eng::ClipRef boom = make_clip("explosion", 2.0f);
    eng::ClipRef bang = make_clip("rocket", 2.0f);
    AudioSource& music = add_source({0, 0, 0});
    music.clip = make_clip("music", 4);
    music.loop = true;
    music.play();
    for (const auto& volley : volleys) {
        SCOPED_TRACE(volley.name);
        std::vector<AudioSource*> sources;
        float wanted = 0;
        for (float volume : volley.volumes) {
            AudioSource& s = add_source({0, 0, 0});
            s.clip = boom;
            s.volume = volume;
            s.play();
            sources.push_back(&s);
            wanted += volume;
            // Checked before any step: the limit has to hold from the moment a voice starts, not
            // from the next frame on.
            EXPECT_LE(sum_of(sources).first, audio->clip_gain_limit + 1e-4f) << "right as each one starts";
        }
        AudioSource& other = add_source({0, 0, 0});
        other.play_one_shot(bang);
        for (int frame = 0; frame < 3; ++frame) {
            world.step(1.0 / 60);
            const auto [sum, count] = sum_of(sources);
            EXPECT_EQ(count, volley.kept);
            EXPECT_LE(sum, audio->clip_gain_limit + 1e-4f);
            // Up to eight voices nothing is dropped, so the sum is what was asked for or the
            // limit, whichever is smaller: 0.4 + 0.5 stays 0.9. Beyond eight, wanted would also
            // count voices that are gone.
            if (volley.volumes.size() <= 8) {
                EXPECT_NEAR(sum, std::min(wanted, audio->clip_gain_limit), 1e-4f) << "turned down no more than needed";
            }
            EXPECT_NEAR(audio->voices_of(other).at(0).params.gain, 1, 1e-4f) << "another clip is mixed apart";
            EXPECT_NEAR(audio->voices_of(music).at(0).params.gain, 1, 1e-4f) << "a loop is never turned down";
        }
        if (volley.volumes.size() > 8) {
            // Compares the volumes set on the sources, not the gains after turning down. Starting
            // from 1 is enough, as no volley asks for more.
            float quietest_kept = 1;
            for (auto* s : sources)
                if (s->is_playing()) quietest_kept = std::min(quietest_kept, s->volume);
            EXPECT_GE(quietest_kept, 0.6f) << "only the two quietest went";
        }
        // Destroying without a delay takes effect in the step below. Without that step the old
        // explosions would still count towards the limit of the next volley, which uses the same
        // clip.
        for (auto* s : sources) world.destroy(s->game_object());
        world.destroy(other.game_object());
        world.step(1.0 / 60);
    }
}

// The last argument names the two runs "silent" and "openal" in place of the numbers 0 and 1.
INSTANTIATE_TEST_SUITE_P(, AudioBackends, ::testing::Values(Backend::silent, Backend::openal),
                         [](const auto& p) { return p.param == Backend::silent ? "silent" : "openal"; });

// ---- the silent backend's clock ----

TEST(SilentAudio, OneShotTimeFollowsClipLengthAndPitch) {
    eng::World world;
    auto& audio = AudioSystem::ensure(world);
    EXPECT_EQ(audio.backend().name(), "silent");
    auto& s = world.create_object("Gun").add_component<AudioSource>();
    s.pitch = 2;
    s.play_one_shot(make_clip("shot", 1.5f));
    // A step of no length brings the voice up to date without using up any of it: 1.5 seconds at
    // double pitch leave the full 0.75.
    world.step(0.0);
    EXPECT_NEAR(audio.voices_of(s).at(0).remaining, 0.75f, 1e-4f);
    world.step(0.25);
    EXPECT_NEAR(audio.voices_of(s).at(0).remaining, 0.5f, 1e-4f);
    // Sound runs in real time: frozen game time does not hold it.
    world.set_time_scale(0);
    world.step(0.25);
    EXPECT_NEAR(audio.voices_of(s).at(0).remaining, 0.25f, 1e-4f);
    world.step(0.3);
    EXPECT_EQ(s.one_shot_count(), 0);
    EXPECT_TRUE(audio.voices_of(s).empty());
}

TEST(SilentAudio, LoopsPlayOnAndClipsEnd) {
    eng::World world;
    auto& looped = world.create_object("Loop").add_component<AudioSource>();
    looped.clip = make_clip("music", 0.5f);
    looped.loop = true;
    looped.play();
    auto& once = world.create_object("Once").add_component<AudioSource>();
    once.clip = make_clip("click", 0.5f);
    once.play();
    // Forty frames are about 0.67 seconds, past the end of both half-second clips.
    for (int i = 0; i < 40; ++i) world.step(1.0 / 60);
    EXPECT_TRUE(looped.is_playing());
    EXPECT_FALSE(once.is_playing());
    // A looping voice has no end to count down to and reports 0 remaining. The system was not set
    // up by hand here; using a source in this world has brought it in.
    EXPECT_EQ(AudioSystem::find(world)->voices_of(looped).at(0).remaining, 0);
}

TEST(SilentAudio, ListenerFollowsTheActiveCamera) {
    eng::World world;
    auto& audio = AudioSystem::ensure(world);
    auto& ears = world.create_object("Ears");
    ears.transform().set_position({1, 2, 3});
    ears.add_component<eng::AudioListener>();
    // The listener's position is worked out in the step, so each change below needs one before it
    // can be read.
    world.step(1.0 / 60);
    EXPECT_EQ(audio.listener_position(), vec3(1, 2, 3));
    auto& cam_low = world.create_object("CamLow");
    cam_low.transform().set_position({10, 0, 0});
    cam_low.add_component<eng::Camera>().depth = 0;
    auto& cam_high = world.create_object("CamHigh");
    cam_high.transform().set_position({20, 0, 0});
    auto& high = cam_high.add_component<eng::Camera>();
    // The enabled camera with the greatest depth wins, ahead of the AudioListener. Switching this
    // one off hands over to the camera at depth 0, not back to the listener object.
    high.depth = 1;
    world.step(1.0 / 60);
    EXPECT_EQ(audio.listener_position(), vec3(20, 0, 0));
    high.set_enabled(false);
    world.step(1.0 / 60);
    EXPECT_EQ(audio.listener_position(), vec3(10, 0, 0));
}

TEST(SilentAudio, StateDumpShowsSourcesAndVoices) {
    eng::World world;
    AudioSystem::ensure(world);
    auto& s = world.create_object("Menu").add_component<AudioSource>();
    s.clip = make_clip("music", 2);
    s.loop = true;
    s.volume = 0.5f;
    s.rolloff = eng::AudioRolloff::linear;
    s.play();
    // Starts beside the looping music, so it is the second voice in the dump. Of its 0.1 seconds
    // the step of 0.05 leaves 0.05.
    s.play_one_shot(make_clip("click", 0.1f));
    world.step(0.05);
    auto audio = world.dump_state()["audio"];
    EXPECT_FALSE(audio.contains("backend")) << "the device is the machine's, not the game's";
    ASSERT_EQ(audio["sources"].size(), 1u);
    const auto& src = audio["sources"][0];
    EXPECT_EQ(src["object"], "Menu");
    EXPECT_EQ(src["clip"], "music");
    EXPECT_EQ(src["playing"], true);
    EXPECT_EQ(src["rolloff"], "linear");
    // One half has an exact binary form, so it survives the way through JSON and can be compared
    // without a tolerance.
    EXPECT_EQ(src["volume"], 0.5f);
    ASSERT_EQ(src["voices"].size(), 2u);
    EXPECT_EQ(src["voices"][1]["clip"], "click");
    EXPECT_EQ(src["voices"][1]["one_shot"], true);
    EXPECT_NEAR(src["voices"][1]["remaining"].get<float>(), 0.05f, 1e-3f);
}

TEST(AudioInstall, HeadlessRunsGetTheSilentBackend) {
    eng::World world;
    eng::SystemOptions options;
    options.headless = true;
    eng::SystemFactories::install_all(world, options);
    auto* audio = AudioSystem::find(world);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->backend().name(), "silent");
    // Installing again adds no second one.
    eng::SystemFactories::install_all(world, options);
    int count = 0;
    // Counted by type over the world's systems, since find() alone would not show a second one.
    for (auto& sys : world.systems()) count += dynamic_cast<AudioSystem*>(sys.get()) ? 1 : 0;
    EXPECT_EQ(count, 1);
}

// Several listeners: the one whose object was made first hears, whatever order they were
// switched on in; the next one takes over while it is off.
TEST(SilentAudio, TheFirstMadeEnabledListenerHears) {
    eng::World world;
    auto& audio = AudioSystem::ensure(world);
    auto& first_object = world.create_object("First");
    first_object.transform().set_position({1, 0, 0});
    auto& first = first_object.add_component<eng::AudioListener>();
    // Switched off before the second listener exists, so the order of making and the order of
    // switching on differ and the cases can tell them apart.
    first.set_enabled(false);
    auto& second_object = world.create_object("Second");
    second_object.transform().set_position({2, 0, 0});
    second_object.add_component<eng::AudioListener>();
    struct Case {
        const char* name;
        std::function<void()> change;
        float heard_at_x;
    };
    // The cases run in order and each starts from what the one before left behind, so they cannot
    // be reordered or run singly. There is no camera in this world, as one would take over from
    // the listeners.
    const Case cases[] = {
        {"the first one off", [] {}, 2},
        {"the first one switched on after the second", [&] { first.set_enabled(true); }, 1},
        {"the first one's object switched off", [&] { first_object.set_active(false); }, 2},
        {"its object back on", [&] { first_object.set_active(true); }, 1},
        {"the first one off again, the second one moved", [&] { first.set_enabled(false); second_object.transform().set_position({5, 0, 0}); }, 5},
        {"the second one destroyed at the end of this frame", [&] { world.destroy(second_object); }, 5},
        {"no listener left", [] {}, 5},
        {"the first one back", [&] { first.set_enabled(true); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        world.step(1.0 / 60);
        EXPECT_EQ(audio.listener_position().x, c.heard_at_x) << "with no listener left it stays where it was";
    }
}

// Battle churn: every frame new short sounds start while older ones are destroyed, so a new
// source may take the memory of a destroyed one. Each keeps a voice of its own clip for as long
// as the clip lasts.
TEST(SilentAudio, EverySourceKeepsItsOwnVoiceThroughChurn) {
    eng::World world;
    auto& audio = AudioSystem::ensure(world);
    std::vector<eng::ClipRef> clips;
    // Seven clips for six sounds a frame shift the pairing: frame 0 uses clips 0 to 5, frame 1
    // uses 6 and then 0 to 4. A source in reused memory that kept an old voice would therefore
    // tend to show the wrong clip.
    for (int k = 0; k < 7; ++k) clips.push_back(make_clip(("clip" + std::to_string(k)).c_str(), 0.2f));
    std::vector<std::pair<eng::Ref<AudioSource>, int>> young;  // started in the last frame, with their clip
    for (int f = 0; f < 120; ++f) {
        young.clear();
        for (int i = 0; i < 6; ++i) {
            auto& o = world.create_object("Shot");
            auto& s = o.add_component<AudioSource>();
            const int k = (f * 6 + i) % 7;
            s.clip = clips[static_cast<std::size_t>(k)];
            s.play();
            // Both delays are shorter than the clip's 0.2 seconds, so sources go while their
            // voices still sound. About thirty live at once over seven clips, four or five to a
            // clip, which stays under the eight voices kept for one clip.
            world.destroy(o, i % 2 ? 0.05f : 0.1f);
            young.emplace_back(&s, k);
        }
        world.step(1.0 / 60);
        for (auto& [source, k] : young) {
            // One frame is shorter than either delay, so a source started in this frame must still
            // exist. The reference is checked before it is followed.
            ASSERT_TRUE(source);
            ASSERT_TRUE(source->is_playing()) << "frame " << f;
            auto voices = audio.voices_of(*source);
            ASSERT_EQ(voices.size(), 1u) << "frame " << f;
            EXPECT_EQ(voices[0].clip, clips[static_cast<std::size_t>(k)]);
        }
    }
}

}  // namespace
