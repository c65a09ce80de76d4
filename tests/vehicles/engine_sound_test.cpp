// A car's engine note and tyre skid, on a real car on real Bullet physics, heard through the
// silent audio backend.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/audio_system.hpp"
#include "engine/audio/silent_backend.hpp"
#include "engine/physics/bullet_physics.hpp"
#include "platform/physics.hpp"
#include "platform/vehicles.hpp"
#include "platform/world.hpp"

namespace {

// Drives a real car and checks the engine note and tyre skid that EngineSound makes of it. A test
// sets the car's input, or its speed directly, and steps the world; EngineSound works out pitch
// and skidding from the car and passes them to two AudioSources on the car's children. The checks
// compare the component's own state with the voices the audio system holds for those sources, so
// both ends of the path are covered. The clips from loop_clip are a constant sample value, since
// the tests look at names and voice parameters and not at the waveform.
eng::ClipRef loop_clip(const char* name) {
    auto clip = std::make_shared<eng::AudioClip>();
    clip->name = name;
    clip->samples.assign(11025, 1000);
    return clip;
}

class EngineSounds : public ::testing::Test {
protected:
    eng::World world;
    eng::BulletPhysics* physics = &world.add_system(std::make_unique<eng::BulletPhysics>(world));
    eng::AudioSystem* audio = &world.add_system(std::make_unique<eng::AudioSystem>(world, std::make_unique<eng::SilentBackend>()));
    eng::CarController* car = nullptr;
    eng::EngineSound* sound = nullptr;
    eng::AudioSource* engine = nullptr;
    eng::AudioSource* skid = nullptr;

    // The ground runs from z -300 to 300 and the car starts at z -250 facing +z, which leaves 550
    // m for the run-ups. The engine source plays from the start, whereas the skid source waits for
    // EngineSound to start it.
    void SetUp() override {
        eng::World::CreationBatch batch(world);
        auto& ground = world.create_object("Ground");
        ground.transform().set_position({0, -0.5f, 0});
        auto& box = ground.add_component<eng::BoxCollider>();
        box.size = {600, 1, 600};
        box.walkable = true;

        auto& o = world.create_object("Car");
        o.transform().set_position({0, 0.4f, -250});
        auto& rb = o.add_component<eng::Rigidbody>();
        rb.mass = 1200;
        rb.drag = 0.05f;
        auto& hull = o.add_component<eng::BoxCollider>();
        hull.size = {1.9f, 0.9f, 4};
        hull.center = {0, 0.7f, 0};
        car = &o.add_component<eng::CarController>();
        engine = &source(o, "EngineAudio", "engine_loop", true);
        skid = &source(o, "SkidAudio", "tyre_skid", false);
        sound = &o.add_component<eng::EngineSound>();
        sound->engine = engine;
        sound->skid = skid;
    }

    eng::AudioSource& source(eng::GameObject& parent, const char* name, const char* clip, bool on_awake) {
        auto& child = world.create_object(name);
        child.transform().set_parent(&parent.transform(), false);
        auto& s = child.add_component<eng::AudioSource>();
        s.clip = loop_clip(clip);
        s.loop = true;
        s.play_on_awake = on_awake;
        return s;
    }

    void seconds(double s) {
        for (int i = 0; i < static_cast<int>(s * 60 + 0.5); ++i) world.step(1.0 / 60);
    }
    // The engine note as the device holds it.
    float heard_pitch() const {
        // 0 stands for no voice. The rules refuse an idle pitch of 0, so a silent engine cannot
        // pass for a low note.
        auto voices = audio->voices_of(*engine);
        return voices.empty() ? 0.0f : voices[0].params.pitch;
    }
};

// The note's pitch at a held speed and throttle, as the device gets it: the car is stopped from
// moving itself so that its speed stays where the row puts it, and the note settles at once.
TEST_F(EngineSounds, PitchFollowsSpeedAndThrottle) {
    // Each row's pitch is idle + (top - idle) * |speed| / 42 + 0.3 * throttle, with the speed
    // share capped at 1 and the throttle held to 0..1. Pulling at half speed: 0.7 + 1.1 * 0.5 +
    // 0.3 = 1.55.
    struct Row {
        const char* name;
        float speed;
        float throttle;
        float pitch;
    };
    // Defaults: idle 0.7, top 1.8 at the car's 42 m/s, 0.3 more at full throttle.
    const Row rows[] = {
        {"idling", 0, 0, 0.7f},
        {"revving at rest", 0, 1, 1.0f},
        {"half throttle at rest", 0, 0.5f, 0.85f},
        {"coasting at half speed", 21, 0, 1.25f},
        {"pulling at half speed", 21, 1, 1.55f},
        {"coasting at top speed", 42, 0, 1.8f},
        {"flat out", 42, 1, 2.1f},
        {"backing up sounds as going forward", -21, 0, 1.25f},
        {"faster than top speed (downhill) holds the top", 60, 0, 1.8f},
        {"a throttle past its range counts as full", 0, 3, 1.0f},
        {"a negative throttle counts as none", 0, -1, 0.7f},
    };
    seconds(0.5);
    car->set_enabled(false);
    // At 10000 per second a 60 Hz frame may move the pitch by about 167, more than any gap between
    // rows, so it reaches its target without easing.
    sound->pitch_rate = 1e4f;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        car->speed = row.speed;
        car->input.throttle = row.throttle;
        seconds(2.0 / 60);
        EXPECT_NEAR(sound->pitch, row.pitch, 1e-4f);
        EXPECT_NEAR(heard_pitch(), row.pitch, 1e-4f);
    }
}

TEST_F(EngineSounds, HoldingTheThrottleRaisesTheNoteSmoothlyAndLettingGoLowersIt) {
    seconds(1);
    EXPECT_NEAR(heard_pitch(), sound->idle_pitch, 1e-3f) << "idles on the start line";
    ASSERT_EQ(audio->voices_of(*engine).size(), 1u);
    EXPECT_TRUE(audio->voices_of(*engine)[0].params.loop);
    const float idle_gain = audio->voices_of(*engine)[0].params.gain;
    EXPECT_NEAR(idle_gain, sound->idle_volume, 1e-3f);

    car->input.throttle = 1;
    float last = heard_pitch();
    const float most_per_frame = sound->pitch_rate / 60 + 1e-4f;
    for (int frame = 0; frame < 8 * 60; ++frame) {
        world.step(1.0 / 60);
        const float now = heard_pitch();
        ASSERT_GE(now, last - 1e-5f) << "frame " << frame << ": the note only climbs while the car speeds up";
        ASSERT_LE(now - last, most_per_frame) << "frame " << frame << ": no jump";
        last = now;
    }
    EXPECT_GT(car->speed, 25);
    // With the defaults this is 0.7 + 0.3 + 0.5 = 1.5. The 25 m/s just checked is already worth
    // 0.7 + 1.1 * 25 / 42 + 0.3 = 1.65 once the note has caught up.
    EXPECT_GT(last, sound->idle_pitch + sound->throttle_pitch + 0.5f) << "well above the rev at rest";
    EXPECT_NEAR(audio->voices_of(*engine)[0].params.gain, sound->volume, 1e-3f) << "loud under full throttle";

    car->input.throttle = 0;
    seconds(1);
    EXPECT_LT(heard_pitch(), last - sound->throttle_pitch + 0.05f) << "the load comes off the note";
    car->input.brake = 1;
    for (int frame = 0; frame < 10 * 60 && car->speed > 0.3f; ++frame) world.step(1.0 / 60);
    // A brake held at a standstill backs the car up, and speed in reverse raises the note too, so
    // the brake is let go as soon as the car has nearly stopped.
    car->input.brake = 0;
    seconds(1);
    EXPECT_NEAR(heard_pitch(), sound->idle_pitch, 0.05f) << "back to idle once stopped";
}

// Each manoeuvre from a car driven to speed on open ground: whether the tyres squeal during it,
// and that they fall quiet once it is over and the car drives straight on.
TEST_F(EngineSounds, TyresSkidOnHardTurnsAndTheHandbrakeOnly) {
    struct Manoeuvre {
        const char* name;
        float run_up_seconds;  // full throttle straight ahead first
        eng::DriveInput during;
        bool skids;
    };
    const Manoeuvre manoeuvres[] = {
        {"straight on at full throttle", 6, {0, 1, 0, false}, false},
        {"a gentle bend at speed", 4, {0.15f, 0.5f, 0, false}, false},
        {"full lock at speed", 6, {1, 0.3f, 0, false}, true},
        {"full lock the other way", 6, {-1, 0.3f, 0, false}, true},
        {"handbrake at speed", 4, {0, 0, 0, true}, true},
        {"handbrake at a standstill", 0, {0, 0, 0, true}, false},
        {"hard braking in a straight line", 4, {0, 0, 1, false}, false},
    };
    for (const Manoeuvre& m : manoeuvres) {
        SCOPED_TRACE(m.name);
        // Going back to the start gives each row the same stretch of ground, and the second
        // without input lets the car settle before the run-up.
        car->reset_to_respawn();
        car->input = {};
        seconds(1);
        car->input.throttle = 1;
        seconds(m.run_up_seconds);
        // Silence here means the frames counted below belong to the manoeuvre and not to the
        // run-up.
        ASSERT_FALSE(sound->skidding) << "no squeal on the run-up";
        ASSERT_FALSE(skid->is_playing());

        car->input = m.during;
        int frames_skidding = 0;
        for (int frame = 0; frame < 90; ++frame) {
            world.step(1.0 / 60);
            ASSERT_EQ(skid->is_playing(), sound->skidding) << "the skid sounds exactly while skidding";
            if (sound->skidding) {
                ++frames_skidding;
                const auto voices = audio->voices_of(*skid);
                ASSERT_EQ(voices.size(), 1u);
                EXPECT_EQ(voices[0].clip->name, "tyre_skid");
                EXPECT_LE(skid->volume, sound->skid_volume + 1e-5f);
            }
        }
        // A skid must last more than 30 of the 90 frames, over half a second; a row that should be
        // quiet may not squeal for even one.
        if (m.skids)
            EXPECT_GT(frames_skidding, 30);
        else
            EXPECT_EQ(frames_skidding, 0);

        car->input = {};
        car->input.brake = 0.3f;
        seconds(3);
        EXPECT_FALSE(sound->skidding) << "quiet once the manoeuvre is over";
        EXPECT_FALSE(skid->is_playing());
        EXPECT_TRUE(audio->voices_of(*skid).empty());
    }
}

TEST_F(EngineSounds, ACarWithoutItsSourcesStillReportsAndAPausedGameHoldsTheNoteButNotTheSkid) {
    // EngineSound must work out pitch and skidding with no source to write to. The sources are put
    // back in the middle of the turn, so the skid sound has to start although the car was already
    // skidding.
    sound->engine = nullptr;
    sound->skid = nullptr;
    seconds(1);
    car->input.throttle = 1;
    car->input.steer = 1;
    seconds(4);
    EXPECT_GT(sound->pitch, sound->idle_pitch) << "the state follows the car with nothing to play";
    EXPECT_TRUE(sound->skidding);

    sound->engine = engine;
    sound->skid = skid;
    seconds(0.5);
    ASSERT_TRUE(skid->is_playing()) << "still turning hard";
    const float before = heard_pitch();
    // Frames go on at time scale 0. The input is left as it was, so the same turn resumes when
    // time does.
    world.set_time_scale(0);
    seconds(1);
    EXPECT_NEAR(heard_pitch(), before, 1e-4f) << "a frozen game holds its engine's note";
    EXPECT_FALSE(sound->skidding);
    EXPECT_FALSE(skid->is_playing()) << "no squeal over the pause panel";
    world.set_time_scale(1);
    seconds(0.2);
    EXPECT_TRUE(skid->is_playing()) << "the turn goes on, and so does the squeal";
}

// Keeps the messages of failed rules for the test to count and search.
struct SoundProblems : eng::Validation {
    std::vector<std::string> found;
    void fail(std::string rule) override { found.push_back(std::move(rule)); }
};

// Scene data that cannot sound right is refused at load, each value named.
TEST_F(EngineSounds, RulesRefuseACarlessSoundAndBadTuning) {
    // spoil changes at most one value and leaves the rest at their defaults, so one rule at most
    // should fail; problem is a part of the message it must give.
    struct Case {
        const char* name;
        std::function<void(eng::EngineSound&)> spoil;
        const char* problem;  // nullptr: accepted
    };
    const Case cases[] = {
        {"the defaults, on a child of the car", [](eng::EngineSound&) {}, nullptr},
        {"a volume above 1", [](eng::EngineSound& s) { s.volume = 1.5f; }, "volume, idle_volume and skid_volume"},
        {"a negative skid volume", [](eng::EngineSound& s) { s.skid_volume = -0.1f; }, "volume, idle_volume and skid_volume"},
        {"a top below idle", [](eng::EngineSound& s) { s.top_pitch = 0.5f; }, "top_pitch at least idle_pitch"},
        {"no idle pitch", [](eng::EngineSound& s) { s.idle_pitch = 0; }, "idle_pitch must be above 0"},
        {"a pitch that never moves", [](eng::EngineSound& s) { s.pitch_rate = 0; }, "pitch_rate"},
        {"a skid at any turn", [](eng::EngineSound& s) { s.skid_cornering = 0; }, "skid_cornering"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::EngineSound* tuned;
        {
            eng::World::CreationBatch batch(world);
            auto& holder = world.create_object(c.name);
            // The holder has no CarController of its own, so the component has to find the car
            // through its parent. The spoiled components stay in the world and are stepped at the
            // end.
            holder.transform().set_parent(&car->transform(), false);
            tuned = &holder.add_component<eng::EngineSound>();
        }
        c.spoil(*tuned);
        SoundProblems problems;
        for (auto& rule : tuned->type().rules) rule(*tuned, problems);
        if (c.problem) {
            ASSERT_EQ(problems.found.size(), 1u);
            EXPECT_NE(problems.found[0].find(c.problem), std::string::npos) << problems.found[0];
        } else {
            EXPECT_TRUE(problems.found.empty());
        }
    }

    eng::EngineSound* carless;
    {
        eng::World::CreationBatch batch(world);
        carless = &world.create_object("Speaker").add_component<eng::EngineSound>();
    }
    SoundProblems problems;
    for (auto& rule : carless->type().rules) rule(*carless, problems);
    // Its tuning is the default one, accepted in the first case above, so the missing car is the
    // single thing left to refuse.
    ASSERT_EQ(problems.found.size(), 1u);
    EXPECT_NE(problems.found[0].find("needs a CarController"), std::string::npos);
    seconds(0.1);  // and left in a world, it does nothing
    // 0 is below the default idle pitch, so the component has not even begun to idle.
    EXPECT_EQ(carless->pitch, 0);
}

}  // namespace
