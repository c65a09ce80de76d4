// The light flasher, as a table of configurations followed through game time.
#include <gtest/gtest.h>

#include <functional>

#include "game/combat/Lighting.hpp"
#include "platform/class_state.hpp"
#include "platform/world.hpp"

namespace {

// Plays a light through each table row and compares its intensity and enabled flag with values
// worked out beforehand. A row's configure sets the flasher's fields while the objects are being
// created, then the world steps in 0.02 s frames from probe to probe. The probes of a row share
// one run, so their times must ascend.
struct Probe {
    float at;             // seconds of game time since start
    float intensity;      // expected, within tolerance
    bool enabled = true;
};

struct LightingCase {
    const char* what;
    std::function<void(Lighting&)> configure;
    std::vector<Probe> probes;
    // Two frames' worth of a fade of 1 per second, at 0.02 a frame.
    float tolerance = 0.04f;
};

// Runs the light at 50 frames a second and reads it at each probe's time.
void run(const LightingCase& c, float time_scale = 1) {
    SCOPED_TRACE(c.what);
    eng::ClassState::reset_all();
    eng::World world;
    world.set_time_scale(time_scale);
    eng::Light* light;
    Lighting* flasher;
    {
        eng::World::CreationBatch batch(world);
        auto& o = world.create_object("Beacon");
        light = &o.add_component<eng::Light>();
        flasher = &o.add_component<Lighting>();
        c.configure(*flasher);
    }
    float now = 0;
    for (const Probe& p : c.probes) {
        // The 1e-4 margin absorbs the drift of summing 0.02f, so a probe at 0.5 gets 25 steps and
        // not one more. The sum counts steps, not scaled time, so the loop also ends at time scale
        // 0.
        while (now < p.at - 1e-4f) {
            world.step(0.02);
            now += 0.02f;
        }
        EXPECT_NEAR(light->intensity, p.intensity, c.tolerance) << "at " << p.at << " s";
        EXPECT_EQ(light->enabled(), p.enabled) << "at " << p.at << " s";
    }
}

TEST(LightingTable, EachConfigurationFollowsItsCourse) {
    const LightingCase cases[] = {
        {"defaults fade out in about a second", [](Lighting&) {},
         {{0.5f, 0.5f}, {0.98f, 0.02f}, {1.2f, 0.0f}, {3, 0.0f}}},
        {"blackout first, then fading", [](Lighting& l) { l.flashFlg = true; },
         {{0.1f, 1, false}, {0.28f, 1, false}, {0.5f, 0.8f}, {0.8f, 0.5f}}},
        {"flashing between 0.2 and 1",
         [](Lighting& l) {
             l.flashingFlg = true;
             l.minLight = 0.2f;
             l.maxLight = 1;
             l.lighting = 3;
         },
         // Up past 1 in the first frame, down by 0.06 a frame to 0.16, then up again.
         {{0.02f, 1.06f}, {0.2f, 0.52f}, {0.32f, 0.16f}, {0.34f, 0.22f}, {0.5f, 0.7f}}, 0.02f},
        {"flashing ends with a new intensity and rate",
         [](Lighting& l) {
             // After 3 s the probes lie on a line that starts at 1 and falls 0.5 a second: 0.99,
             // 0.5, 0.
             l.flashingFlg = true;
             l.lighting = 2;
             l.minLight = 0.2f;
             l.flashingOff = 3;
             l.flashingOffPower = 0.5f;
         },
         {{3.02f, 0.99f}, {4, 0.5f}, {5.02f, 0.0f}}, 0.05f},
        {"flashing ends and fades on at its own rate",
         [](Lighting& l) {
             // One frame up to 1.02, then 24 down by 0.02, gives 0.54 at 0.5 s; the fade goes on
             // from there without a jump, to 0.24 at 0.8 s.
             l.flashingFlg = true;
             l.lighting = 1;
             l.maxLight = 1;
             l.flashingOff = 0.5f;
         },
         {{0.5f, 0.54f}, {0.8f, 0.24f}, {1.2f, 0.0f}}, 0.05f},
        {"hold after a second for two",
         [](Lighting& l) {
             // Down to 0.8 in the first second, held until 3 s, then 0.6 at 4 s.
             l.lighting = 0.2f;
             l.keepOnTime = 1;
             l.keepTime = 2;
         },
         {{1, 0.8f}, {2, 0.8f}, {2.98f, 0.8f}, {4, 0.6f}}, 0.01f},
        {"hold that never ends",
         [](Lighting& l) {
             l.lighting = 0.2f;
             l.keepOnTime = 1;
         },
         {{1, 0.8f}, {5, 0.8f}}, 0.01f},
        {"reversal after a second", [](Lighting& l) {
             // The climb back does not stop at the starting intensity of 1.
             l.lighting = 0.2f;
             l.revOnTime = 1;
         },
         {{1, 0.8f}, {2, 1.0f}, {3, 1.2f}}, 0.01f},
    };
    for (const LightingCase& c : cases) run(c);
}

TEST(LightingTable, NothingMovesWhileTimeIsFrozen) {
    // The world still takes 150 steps up to the probe at 3 s, yet the blackout must not end.
    run({"frozen", [](Lighting& l) { l.flashFlg = true; }, {{0.5f, 1, false}, {3, 1, false}}}, 0);
    run({"frozen flashing", [](Lighting& l) { l.flashingFlg = true; }, {{2, 1}}}, 0);
}

}  // namespace
