// Input frames: "went down" and "went up" last exactly one frame, held keys stay held, axes carry
// one frame's movement, and the scenario verbs map onto frames.
#include <gtest/gtest.h>

#include "engine/input/input_system.hpp"
#include "platform/input.hpp"
#include "platform/log.hpp"

namespace {

// Feeds key, mouse and scroll changes into an InputSystem, steps the World that owns it and
// compares what the query functions report with what that frame should show. Key and axis changes
// become visible only through a step, so those tests feed first, step, then read. Most tests share
// this fixture's world and feed through the reference `in`. The table test builds a new world for
// each row, and the last test uses a world without any input system.
class InputFrames : public ::testing::Test {
protected:
    eng::World world;
    // Must stay below `world`: members are initialised in the order they are declared, and this
    // one calls into the world.
    eng::InputSystem& in = world.add_system(std::make_unique<eng::InputSystem>());

    void frame() { world.step(1.0 / 60.0); }

    // "d" went down, "h" held, "u" went up, "-" nothing, for one key over the frames.
    std::string trace(const char* key, int frames) {
        // The step comes before the read, so the first letter describes the first frame after the
        // feeding and nothing is read from before it.
        std::string out;
        for (int i = 0; i < frames; ++i) {
            frame();
            char c = '-';
            // Down is asked first because a key that has just gone down also counts as held; with
            // `key` in front, "dhh" would read "hhh". A tap inside one frame is both down and up,
            // and shows as 'd'.
            if (eng::input::key_down(world, key)) c = 'd';
            else if (eng::input::key_up(world, key)) c = 'u';
            else if (eng::input::key(world, key)) c = 'h';
            out += c;
        }
        return out;
    }
};

TEST_F(InputFrames, WentDownIsTrueForExactlyOneFrame) {
    in.key_down("s");
    EXPECT_FALSE(eng::input::key_down(world, "s")) << "a fed change shows only from the next frame";
    EXPECT_EQ(trace("s", 3), "dhh");
    // The key is still held from the three frames above, so the release gives 'u' in the next
    // frame and '-' after it.
    in.key_up("s");
    EXPECT_EQ(trace("s", 2), "u-");
}

TEST_F(InputFrames, ScenarioVerbsMapOntoFrames) {
    struct Case {
        const char* what;
        std::function<void(eng::InputSystem&)> feed;
        const char* expected;
    };
    // Four frames are recorded for each row. `press` gives down in frame 1 and up in frame 2,
    // hence "du--" with no 'h' between. In the tap row both changes fall into frame 1, where 'd'
    // hides the up.
    const Case cases[] = {
        {"key: down next frame, up after", [](auto& i) { i.press("space"); }, "du--"},
        {"hold stays held", [](auto& i) { i.hold("space"); }, "dhhh"},
        {"tap inside one frame shows as a down", [](auto& i) { i.key_down("space"); i.key_up("space"); }, "d---"},
        {"repeat down while held is no new press", [](auto& i) { i.hold("space"); i.hold("space"); }, "dhhh"},
        {"release of a key not held", [](auto& i) { i.release("space"); }, "----"},
    };
    for (const auto& c : cases) {
        // A new world for each row, since a key left held by one row would spoil the next.
        eng::World fresh;
        auto& input = fresh.add_system(std::make_unique<eng::InputSystem>());
        c.feed(input);
        std::string out;
        for (int i = 0; i < 4; ++i) {
            fresh.step(1.0 / 60.0);
            out += input.went_down("space") ? 'd' : input.went_up("space") ? 'u' : input.held("space") ? 'h' : '-';
        }
        EXPECT_EQ(out, c.expected) << c.what;
    }
}

// The letters of a trace can show one state per frame, so the three answers for a tap are checked
// here one by one.
TEST_F(InputFrames, TapWithinOneFrameStillWentDownAndUp) {
    in.key_down("escape");
    in.key_up("escape");
    frame();
    EXPECT_TRUE(eng::input::key_down(world, "escape"));
    EXPECT_TRUE(eng::input::key_up(world, "escape"));
    EXPECT_FALSE(eng::input::key(world, "escape"));
}

TEST_F(InputFrames, NamesAreCaseBlindAndMouseButtonsAreKeys) {
    in.hold("Left Shift");
    in.press("mouse 1");
    frame();
    EXPECT_TRUE(eng::input::key(world, "left shift"));
    EXPECT_TRUE(eng::input::mouse_button_down(world, 1));
    EXPECT_TRUE(eng::input::key_down(world, "MOUSE 1"));
    EXPECT_FALSE(eng::input::mouse_button(world, 0));
    // Nothing is fed before this step: `press` has already arranged for the button to go up one
    // frame after it went down.
    frame();
    EXPECT_TRUE(eng::input::mouse_button_up(world, 1));
}

TEST_F(InputFrames, UnknownNamesAreRefusedWithTheirName) {
    eng::LogCapture log;
    EXPECT_FALSE(in.press("hyperspace"));
    EXPECT_TRUE(log.contains("\"hyperspace\""));
    for (const char* name : {"s", "7", "space", "left shift", "escape", "mouse 0", "f12"})
        EXPECT_TRUE(eng::input::is_key_name(name)) << name;
    // Near misses: numbers just outside the accepted function keys, a mouse without a button
    // number, two letters, and a doubled space inside an otherwise valid name.
    for (const char* name : {"", "f13", "f0", "mouse", "ss", "left  shift"})
        EXPECT_FALSE(eng::input::is_key_name(name)) << name;
    // Asking for an unknown name gives the resting value, false or 0, and logs the name in quotes.
    EXPECT_FALSE(eng::input::key(world, "warp drive"));
    EXPECT_EQ(eng::input::axis(world, "Mouse Z"), 0);
    EXPECT_TRUE(log.contains("\"warp drive\""));
    EXPECT_TRUE(log.contains("\"Mouse Z\""));
}

TEST_F(InputFrames, AxesCarryOneFramesMovement) {
    // Moves fed before one step add up: 2 + 1 = 3 for X and -1 + 0.5 = -0.5 for Y.
    in.mouse_move(2, -1);
    in.mouse_move(1, 0.5f);
    in.scroll(0.1f);
    frame();
    EXPECT_FLOAT_EQ(eng::input::axis(world, "Mouse X"), 3);
    EXPECT_FLOAT_EQ(eng::input::axis(world, "Mouse Y"), -0.5f);
    EXPECT_FLOAT_EQ(eng::input::axis(world, "Mouse ScrollWheel"), 0.1f);
    frame();
    EXPECT_EQ(eng::input::axis(world, "Mouse X"), 0);
    EXPECT_EQ(eng::input::axis(world, "Mouse ScrollWheel"), 0);
}

TEST_F(InputFrames, ScreenSizeIsKeptAndBadSizesRefused) {
    in.set_screen_size(800, 480);
    EXPECT_EQ(eng::input::screen_width(world), 800);
    EXPECT_EQ(eng::input::screen_height(world), 480);
    eng::LogCapture log;
    // One bad side refuses the whole call, so the width stays at 800 from the call before.
    in.set_screen_size(0, 480);
    EXPECT_EQ(eng::input::screen_width(world), 800);
    EXPECT_TRUE(log.contains("0 x 480"));
}

// The query functions must cope with a world that has no input system and answer with false or 0.
TEST(InputWithoutSystem, ReadsAsNothingPressed) {
    eng::World world;
    EXPECT_FALSE(eng::input::key(world, "s"));
    EXPECT_EQ(eng::input::axis(world, "Mouse X"), 0);
    EXPECT_EQ(eng::input::screen_width(world), 0);
}

}  // namespace
