// Timed calls and timed sequences against the time scale and against disable, deactivate and
// destroy; the frame loop's clamp and fixed physics step.
#include <gtest/gtest.h>

#include "platform/log.hpp"
#include "probe.hpp"

namespace {

struct Timing : ::testing::Test {
    eng::World world;
    Journal journal;
    Probe& probe_on(const char* name) {
        auto& o = world.create_object(name);
        return add_probe(o, journal, name);
    }
};

struct ScaleCase {
    float scale;
    int frames_until_due;  // at 60 fps, for a 1 s delay; 0 = never
};

class TimedCallScale : public Timing, public ::testing::WithParamInterface<ScaleCase> {};

// At 60 fps a frame adds scale / 60 seconds of game time, so the one-second call is due after 60
// frames at scale 1 and after 120 at scale 0.5. The frame run before the invoke is not counted.
TEST_P(TimedCallScale, FiresAfterScaledDelay) {
    auto& p = probe_on("p");
    frame(world);
    world.set_time_scale(GetParam().scale);
    p.invoke("ping", 1.0f);
    int fired_at = 0;
    // The loop ends at the first ping. Its 400 frames reach well past the slowest case's 120; at
    // scale 0 they run out and fired_at keeps the 0 that the table uses for never.
    for (int f = 1; f <= 400 && !fired_at; ++f) {
        frame(world);
        if (p.pings) fired_at = f;
    }
    EXPECT_EQ(fired_at, GetParam().frames_until_due);
}

INSTANTIATE_TEST_SUITE_P(Scales, TimedCallScale,
                         ::testing::Values(ScaleCase{1.0f, 60}, ScaleCase{0.5f, 120}, ScaleCase{0.0f, 0}));

TEST_F(Timing, TimedCallSurvivesDisableAndDeactivationButDiesWithItsBehaviour) {
    auto& a = probe_on("a");
    auto& b = probe_on("b");
    auto& c = probe_on("c");
    frame(world);
    a.invoke("ping", 0.5f);
    b.invoke("ping", 0.5f);
    c.invoke("ping", 0.5f);
    a.set_enabled(false);
    b.game_object().set_active(false);
    world.destroy(c.game_object());
    frame(world, 40);
    EXPECT_EQ(a.pings, 1);
    EXPECT_EQ(b.pings, 1);
    // The journal is asked here because c went with its object, so c.pings may no longer be read.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "c.ping"), 0);
}

// The message is looked for before a frame runs, so the name must be checked by invoke itself and
// not when the call falls due. The ten frames then go past the 0.1 s mark, at frame 6.
TEST_F(Timing, UnknownOperationIsALoggedError) {
    eng::LogCapture log;
    auto& p = probe_on("p");
    p.invoke("nope", 0.1f);
    EXPECT_TRUE(log.contains("\"nope\""));
    frame(world, 10);
}

TEST_F(Timing, CancelInvokeDropsPendingCalls) {
    auto& p = probe_on("p");
    p.invoke("ping", 0.1f);
    EXPECT_TRUE(p.is_invoking("ping"));
    p.cancel_invoke("ping");
    EXPECT_FALSE(p.is_invoking("ping"));
    frame(world, 20);
    EXPECT_EQ(p.pings, 0);
}

// Counts 1 at once, 2 after one second and 3 after two. It holds only a reference and a pointer,
// so the probe and the counter must live as long as the sequence can still be resumed.
eng::Sequence blink(Probe& p, int* steps) {
    p.note("seq.begin");
    ++*steps;
    co_await eng::WaitSeconds{1.0f};
    p.note("seq.second");
    ++*steps;
    co_await eng::WaitSeconds{1.0f};
    p.note("seq.end");
    ++*steps;
}

// The first wait ends on frame 60, so 59 frames are one short. The second wait gains nothing from
// 200 frames at scale 0 and needs 120 at scale 0.5, again tried at one short.
TEST_F(Timing, SequenceRunsToItsFirstWaitAtOnceThenInScaledTime) {
    auto& p = probe_on("p");
    frame(world);
    int steps = 0;
    p.start_sequence(blink(p, &steps));
    EXPECT_EQ(steps, 1);
    frame(world, 59);
    EXPECT_EQ(steps, 1);
    frame(world);
    EXPECT_EQ(steps, 2);
    world.set_time_scale(0);
    frame(world, 200);
    EXPECT_EQ(steps, 2) << "frozen time holds a sequence";
    world.set_time_scale(0.5f);
    frame(world, 119);
    EXPECT_EQ(steps, 2);
    frame(world);
    EXPECT_EQ(steps, 3);
}

struct StopCase {
    const char* name;
    void (*act)(eng::World&, Probe&, eng::SequenceHandle);
    bool keeps_running;
};

class SequenceStops : public Timing, public ::testing::WithParamInterface<StopCase> {};

// Seventy frames lie between the end of the first wait at 60 and of the second at 120. A sequence
// that goes on has therefore made exactly 2 steps, and one stopped straight after its start stays
// at 1.
TEST_P(SequenceStops, StopsOnlyWhereItShould) {
    auto& p = probe_on("p");
    frame(world);
    int steps = 0;
    auto handle = p.start_sequence(blink(p, &steps));
    GetParam().act(world, p, handle);
    frame(world, 70);
    EXPECT_EQ(steps, GetParam().keeps_running ? 2 : 1) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SequenceStops,
    ::testing::Values(
        StopCase{"disable", [](eng::World&, Probe& p, eng::SequenceHandle) { p.set_enabled(false); }, true},
        StopCase{"deactivate", [](eng::World&, Probe& p, eng::SequenceHandle) { p.game_object().set_active(false); },
                 false},
        StopCase{"destroy", [](eng::World& w, Probe& p, eng::SequenceHandle) { w.destroy(p.game_object()); }, false},
        StopCase{"stop one", [](eng::World&, Probe& p, eng::SequenceHandle h) { p.stop_sequence(h); }, false},
        StopCase{"stop all", [](eng::World&, Probe& p, eng::SequenceHandle) { p.stop_all_sequences(); }, false}),
    [](const auto& param_info) {
        std::string n = param_info.param.name;
        for (auto& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

// Both sequences come from the same function and the same probe, so only the handle tells them
// apart. The second one's handle is dropped at once, which must not end it: it passes its first
// wait at frame 60.
TEST_F(Timing, StoppingOneSequenceLeavesTheOthers) {
    auto& p = probe_on("p");
    int first = 0, second = 0;
    auto h1 = p.start_sequence(blink(p, &first));
    p.start_sequence(blink(p, &second));
    p.stop_sequence(h1);
    frame(world, 61);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
}

// blink is called before start_sequence can refuse, yet steps stays 0: making the sequence must
// not run its body, which starts only once the owner accepts it.
TEST_F(Timing, SequenceOnAnInactiveObjectIsALoggedErrorAndNeverRuns) {
    eng::LogCapture log;
    auto& p = probe_on("p");
    p.game_object().set_active(false);
    int steps = 0;
    auto handle = p.start_sequence(blink(p, &steps));
    EXPECT_FALSE(handle);
    EXPECT_EQ(steps, 0);
    EXPECT_TRUE(log.contains("inactive"));
}

// The stop comes from inside the running body, which still goes on to its next wait. That gives
// the second count but never the third, and the coroutine's state must not be freed while its code
// is running.
eng::Sequence stops_itself(Probe& p, int* steps) {
    ++*steps;
    co_await eng::WaitSeconds{0.1f};
    p.stop_all_sequences();
    ++*steps;
    co_await eng::WaitSeconds{0.1f};
    ++*steps;
}

TEST_F(Timing, ASequenceCanStopItselfSafely) {
    auto& p = probe_on("p");
    int steps = 0;
    p.start_sequence(stops_itself(p, &steps));
    frame(world, 30);
    EXPECT_EQ(steps, 2);
}

// The wait puts the throw into a later frame, away from the start_sequence call.
eng::Sequence throws_midway(int* steps) {
    ++*steps;
    co_await eng::WaitSeconds{0.1f};
    throw std::runtime_error("sequence failed");
}

TEST_F(Timing, AThrowingSequenceIsLoggedAndEnds) {
    eng::LogCapture log;
    auto& p = probe_on("p");
    int steps = 0;
    p.start_sequence(throws_midway(&steps));
    frame(world, 30);
    EXPECT_TRUE(log.contains("sequence failed"));
}

eng::Sequence frame_waiter(int* steps) {
    for (;;) {
        ++*steps;
        co_await eng::NextFrame{};
    }
}

TEST_F(Timing, FrameWaitsRunWhileTimeIsFrozen) {
    auto& p = probe_on("p");
    world.set_time_scale(0);
    int steps = 0;
    p.start_sequence(frame_waiter(&steps));
    frame(world, 5);
    // One step at the start and one in each of the five frames; NextFrame does not depend on the
    // time scale.
    EXPECT_EQ(steps, 6);
}

// Starts a frame-waiting sequence from its frame callback when asked, and notes the frame of
// every step.
struct FrameStepper : eng::Behaviour {
    std::vector<std::uint64_t> step_frames;
    bool start_in_next_frame = false;
    eng::Sequence three_frames() {
        for (int i = 0; i < 3; ++i) {
            step_frames.push_back(world().frame_count());
            co_await eng::NextFrame{};
        }
    }
    void frame() override {
        if (!start_in_next_frame) return;
        start_in_next_frame = false;
        start_sequence(three_frames());
    }
};

// The first frame is number 1, so the callback starts the sequence in frame 2. Resuming it within
// that same frame would put 2 in the list twice.
TEST_F(Timing, AFrameWaitResumesInTheNextFrameEvenWhenAskedForInAFrameCallback) {
    auto& stepper = world.create_object("stepper").add_component<FrameStepper>();
    frame(world);
    stepper.start_in_next_frame = true;
    frame(world, 5);
    EXPECT_EQ(stepper.step_frames, (std::vector<std::uint64_t>{2, 3, 4}));
}

TEST_F(Timing, FrameTimeIsClampedAndPhysicsStepsFollowTheAccumulator) {
    auto& p = probe_on("p");
    world.step(5.0);  // a stall: counts as 1/3 s
    EXPECT_NEAR(world.delta_time(), 1.0 / 3.0, 1e-6);
    // 0.333 s holds sixteen 0.02 s steps and a third of one: eight run, eight are dropped, and
    // the third stays for drawing.
    EXPECT_EQ(p.physics_steps, eng::World::max_physics_steps_per_frame);
    EXPECT_EQ(world.dropped_physics_steps(), 8u);
    // Sixteen steps take 0.32 s of the 0.3333 s; the 0.0133 s left is two thirds of a 0.02 s step.
    EXPECT_NEAR(world.physics_step_fraction(), 2.0 / 3.0, 1e-4);
    p.physics_steps = 0;
    world.set_time_scale(0.5f);
    for (int i = 0; i < 60; ++i) world.step(1.0 / 60.0);
    // The leftover from the stall counts too: 0.0133 + 0.5 s is 25.67 steps, so 25 run, and the
    // tolerance takes up rounding.
    EXPECT_NEAR(p.physics_steps, 25, 1);  // half a second of game time
    EXPECT_EQ(world.frame_count(), 61u);
}

struct StepCapCase {
    const char* name;
    double frame_seconds;
    int frames;
    int steps;          // physics steps over all the frames
    unsigned dropped;   // whole steps dropped by the cap
    double fraction;    // of a step left for drawing after the last frame
};

class PhysicsStepCap : public Timing, public ::testing::WithParamInterface<StepCapCase> {};

TEST_P(PhysicsStepCap, RunsAtMostTheCapAndKeepsThePartOfAStep) {
    const StepCapCase& c = GetParam();
    auto& p = probe_on("p");
    for (int i = 0; i < c.frames; ++i) world.step(c.frame_seconds);
    EXPECT_EQ(p.physics_steps, c.steps);
    EXPECT_EQ(world.dropped_physics_steps(), c.dropped);
    EXPECT_NEAR(world.physics_step_fraction(), c.fraction, 1e-4);
}

// With a cap of eight, 0.125 s holds 6.25 steps, so four frames run 6, 6, 6 and 7 steps, 25 in
// all. A 0.16 s frame holds just eight, so three of them run 24 and drop none.
INSTANTIATE_TEST_SUITE_P(
    Frames, PhysicsStepCap,
    ::testing::Values(
        // The headless rate: 10 s of frames are 500 steps, one or none a frame, none dropped.
        StepCapCase{"headless_60_fps", 1.0 / 60, 600, 500, 0, 0},
        StepCapCase{"six_per_frame", 0.125, 4, 25, 0, 0},
        StepCapCase{"exactly_the_cap", 0.16, 3, 24, 0, 0},
        // 0.25 s is twelve and a half steps: eight run, four are dropped, the half stays.
        StepCapCase{"stalled_frame", 0.25, 1, 8, 4, 0.5}),
    [](const ::testing::TestParamInfo<StepCapCase>& p) { return std::string(p.param.name); });

TEST_F(Timing, TimeScaleRefusesNegativeAndNonFiniteValues) {
    eng::LogCapture log;
    world.set_time_scale(-1);
    world.set_time_scale(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(world.time_scale(), 1.0f);
    EXPECT_TRUE(log.contains("time scale"));
}

}  // namespace

namespace {

eng::Sequence count_after_a_while(int* steps) {
    co_await eng::WaitSeconds{0.1f};
    ++*steps;
}

// Starts a sequence from its own last callbacks, as a behaviour that plays something on its
// way out would.
struct StartsOnItsWayOut : eng::Behaviour {
    int* steps = nullptr;
    bool in_disabled = false;
    void on_disabled() override {
        if (in_disabled) start_sequence(count_after_a_while(steps));
    }
    void on_destroyed() override {
        if (!in_disabled) start_sequence(count_after_a_while(steps));
    }
};

// Each round has its own world and tries one of the two callbacks. Thirty frames are half a
// second, well past the 0.1 s wait, so a sequence that outlived its behaviour would have counted.
TEST(SequenceOwner, ASequenceStartedByADyingBehaviourDiesWithIt) {
    for (bool in_disabled : {true, false}) {
        eng::World world;
        auto& o = world.create_object("o");
        auto& dying = o.add_component<StartsOnItsWayOut>();
        int steps = 0;
        dying.steps = &steps;
        dying.in_disabled = in_disabled;
        frame(world);
        world.destroy(dying);  // the component alone: its object stays active
        frame(world, 30);
        EXPECT_EQ(steps, 0) << (in_disabled ? "started in on_disabled" : "started in on_destroyed");
    }
}

}  // namespace
