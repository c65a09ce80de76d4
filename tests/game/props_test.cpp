// Scene props: the two rotators, the on-screen count-down text, the marker that hides its renderer
// and the placeholders that scenes carry.
#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/data/json_scene_source.hpp"
#include "game/props/SimpleTimer.hpp"
#include "game/props/Waypoint.hpp"
#include "game/props/camrotate.hpp"
#include "game/props/rotate.hpp"
#include "platform/class_state.hpp"
#include "platform/log.hpp"
#include "platform/math.hpp"
#include "platform/ui.hpp"
#include "platform/visuals.hpp"
#include "platform/world.hpp"
#include "support/scratch_dir.hpp"

namespace {

// Runs small scene components in a bare world and checks what they do to their own object after a
// known number of frames. Tests call frames() to step the world, and the frame length and time
// scale are chosen so that the expected angles and times can be worked out by hand. Most tests
// build their objects in code, while the last group loads them from a JSON scene to check field
// defaults, references and refusals. Class state is reset before and after each test because it
// outlives the world.
struct Props : ::testing::Test {
    eng::World world;
    void SetUp() override { eng::ClassState::reset_all(); }
    void TearDown() override { eng::ClassState::reset_all(); }
    void frames(int n, double seconds_each = 1.0 / 60) {
        for (int i = 0; i < n; ++i) world.step(seconds_each);
    }
};

// ---------------------------------------------------------------- rotators

enum class Rotator { camrotate_on, camrotate_off, camrotate_disabled, rotate };

// One row of the rotator table: the setup, how long to run it and the turn expected at the end.
struct RotatorCase {
    const char* name;
    Rotator rotator;
    float time_scale;
    double frame_seconds;
    int frame_count;
    float turned_degrees;  // in total, about the object's own axis
};

// GoogleTest finds this function by its name and prints the case name in failures instead of the
// raw bytes of the struct.
void PrintTo(const RotatorCase& c, std::ostream* os) { *os << c.name; }

class Rotators : public Props, public ::testing::WithParamInterface<RotatorCase> {};

// Three checks together pin down the turn: the axis has not moved, the size of the angle is right,
// and so is its direction. The angle alone has no sign, so a turn the wrong way would pass the
// second check.
TEST_P(Rotators, TurnAFixedAnglePerFrameAboutTheirOwnAxisWhateverTheFrameLengthOrTimeScale) {
    const RotatorCase& c = GetParam();
    // A tilted parent and a tilted object, so an own axis is neither a world axis nor the parent's.
    auto& parent = world.create_object("Stand");
    parent.transform().set_rotation(eng::math::euler({20, 0, 35}));
    auto& spinner = world.create_object("Spinner", &parent.transform());
    spinner.transform().set_local_rotation(eng::math::euler({30, 45, 10}));
    // camrotate turns about the object's y axis and rotate about its x axis.
    const bool about_y = c.rotator != Rotator::rotate;
    if (about_y) {
        auto& r = spinner.add_component<camrotate>();
        // The field and the component's enabled state are two separate ways to stop the turning,
        // and each has its own case.
        r.rotatetrue = c.rotator != Rotator::camrotate_off;
        if (c.rotator == Rotator::camrotate_disabled) r.set_enabled(false);
    } else {
        spinner.add_component<rotate>();
    }
    world.set_time_scale(c.time_scale);

    // The axis is taken in world space, so any wobble of the tilted object would show up as an
    // angle between the two readings.
    const eng::vec3 axis_before = about_y ? spinner.transform().up() : spinner.transform().right();
    const eng::quat before = spinner.transform().rotation();
    frames(c.frame_count, c.frame_seconds);
    const eng::vec3 axis_after = about_y ? spinner.transform().up() : spinner.transform().right();

    EXPECT_NEAR(eng::math::angle(axis_before, axis_after), 0.0f, 0.01f) << "the turn keeps its own axis in place";
    EXPECT_NEAR(eng::math::angle(before, spinner.transform().rotation()), c.turned_degrees, 0.01f);
    const eng::vec3 own_axis = about_y ? eng::math::up : eng::math::right;
    // Multiplying on the right applies the turn in the object's own frame. On the left it would be
    // a turn about a world axis.
    const eng::quat expected = before * eng::math::angle_axis(c.turned_degrees, own_axis);
    EXPECT_NEAR(eng::math::angle(expected, spinner.transform().rotation()), 0.0f, 0.01f) << "turned the right way";
}

// 50 frames for 10 degrees is 0.2 a frame for camrotate, and 12 frames for 120 degrees is 10 a
// frame for rotate. The totals stay the same when the frame length or time scale changes. They are
// kept under 180 because the angle between two rotations is the shorter way round, so a longer
// turn would read back smaller. The case names become test names, so they must be unique and free
// of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    PerFrame, Rotators,
    ::testing::Values(
        RotatorCase{"CamrotateAtSixtyFrames", Rotator::camrotate_on, 1.0f, 1.0 / 60, 50, 10.0f},
        RotatorCase{"CamrotateAtTwentyFrames", Rotator::camrotate_on, 1.0f, 1.0 / 20, 50, 10.0f},
        RotatorCase{"CamrotateWhileFrozen", Rotator::camrotate_on, 0.0f, 1.0 / 60, 50, 10.0f},
        RotatorCase{"CamrotateSwitchedOff", Rotator::camrotate_off, 1.0f, 1.0 / 60, 50, 0.0f},
        RotatorCase{"CamrotateDisabled", Rotator::camrotate_disabled, 1.0f, 1.0 / 60, 50, 0.0f},
        RotatorCase{"RotateAtSixtyFrames", Rotator::rotate, 1.0f, 1.0 / 60, 12, 120.0f},
        RotatorCase{"RotateAtOneHundredTwentyFrames", Rotator::rotate, 1.0f, 1.0 / 120, 12, 120.0f},
        RotatorCase{"RotateWhileFrozen", Rotator::rotate, 0.0f, 1.0 / 60, 12, 120.0f},
        RotatorCase{"RotateInSlowMotion", Rotator::rotate, 0.5f, 1.0 / 60, 12, 120.0f}),
    [](const ::testing::TestParamInfo<RotatorCase>& p) { return std::string(p.param.name); });

TEST_F(Props, CamrotateSwitchedBackOnResumesTurning) {
    auto& spinner = world.create_object("Spinner");
    auto& r = spinner.add_component<camrotate>();
    // Set before the first frame, so the object has not turned at all when the flag goes back on.
    r.rotatetrue = false;
    frames(10);
    EXPECT_NEAR(eng::math::angle(eng::math::identity(), spinner.transform().rotation()), 0.0f, 1e-4f);
    r.rotatetrue = true;
    frames(10);
    // Ten frames at 0.2 degrees. The ten frames spent switched off are not made up for.
    EXPECT_NEAR(eng::math::angle(eng::math::identity(), spinner.transform().rotation()), 2.0f, 0.01f);
}

// ---------------------------------------------------------------- count-down text

struct TimerProps : Props {
    // Quarter-second frames keep every value exact in a float.
    static constexpr double quarter = 0.25;
    SimpleTimer* timer = nullptr;
    eng::Text* label = nullptr;
    // The base SetUp has to be called by hand, since this one overrides it and the class state
    // would otherwise not be reset.
    void SetUp() override {
        Props::SetUp();
        auto& o = world.create_object("Timer");
        label = &o.add_component<eng::Text>();
        // A starting text that differs from any caption, so a timer that writes nothing cannot
        // pass.
        label->text = "as built";
        timer = &o.add_component<SimpleTimer>();
        timer->text = label;
    }
};

// The count starts at 300 and the first frame already takes its time off: 300 - 0.25 is 299.75.
TEST_F(TimerProps, WritesTheRemainingGameTimeEveryFrame) {
    frames(1, quarter);
    EXPECT_EQ(label->text, "time Left:299.75");
    frames(2, quarter);
    EXPECT_EQ(label->text, "time Left:299.25");
    // At half speed a quarter-second frame takes off 0.125, so 299.25 becomes 299.125.
    world.set_time_scale(0.5f);
    frames(1, quarter);
    EXPECT_EQ(label->text, "time Left:299.125") << "slow motion counts half as fast";
}

TEST_F(TimerProps, FrozenTimeHoldsTheValueAndTheText) {
    frames(4, quarter);
    ASSERT_EQ(label->text, "time Left:299");
    world.set_time_scale(0);
    // Ten real seconds pass with time frozen. Once time runs again a single frame takes off 0.25,
    // so the frozen seconds are not caught up.
    frames(40, quarter);
    EXPECT_FLOAT_EQ(timer->timeLeft, 299.0f);
    EXPECT_EQ(label->text, "time Left:299");
    world.set_time_scale(1);
    frames(1, quarter);
    EXPECT_EQ(label->text, "time Left:298.75");
}

TEST_F(TimerProps, KeepsFallingBelowZeroAfterFiveMinutes) {
    // 1200 frames of a quarter second are exactly 300 s. Because a quarter is exact in binary, the
    // value lands on 0 and not on a tiny remainder.
    frames(300 * 4, quarter);
    EXPECT_EQ(label->text, "time Left:0");
    frames(1, quarter);
    EXPECT_EQ(label->text, "time Left:-0.25");
    // Another 240 frames are 60 s, taking -0.25 to -60.25.
    frames(4 * 60, quarter);
    EXPECT_EQ(label->text, "time Left:-60.25") << "nothing stops at zero";
    EXPECT_FLOAT_EQ(timer->timeLeft, -60.25f);
}

// Calls the static caption() directly, so values can be tried that the quarter-second frames do
// not reach.
TEST(SimpleTimerCaption, ShowsTheValueInItsGeneralFormWithoutRoundingOrPadding) {
    struct Case {
        float seconds;
        const char* caption;
    };
    const Case cases[] = {
        {300.0f, "time Left:300"},        // whole seconds carry no decimals
        {12.5f, "time Left:12.5"},        // no fixed number of decimals
        {0.1f, "time Left:0.1"},          // the float's shortest form, not its binary expansion
        {299.98334f, "time Left:299.98334"},  // not cut to whole seconds
        {-3.75f, "time Left:-3.75"},
    };
    for (const auto& c : cases) EXPECT_EQ(SimpleTimer::caption(c.seconds), c.caption) << c.seconds;

    // Every caption reads back as the value it shows.
    for (float v : {299.98334f, 1.0f / 3.0f, -0.016666668f}) {
        // Cuts off the fixed prefix and leaves the number.
        std::string shown = SimpleTimer::caption(v).substr(std::string("time Left:").size());
        float back = 0;
        auto result = std::from_chars(shown.data(), shown.data() + shown.size(), back);
        // from_chars stops at the first character that is not part of a number, so ending at the
        // end of the text means nothing else follows it.
        EXPECT_EQ(result.ptr, shown.data() + shown.size()) << shown;
        // Compared exactly and not within a tolerance: the digits shown must be enough to give
        // back the very same float.
        EXPECT_EQ(back, v) << shown;
    }
}

// ---------------------------------------------------------------- marker

TEST_F(Props, WaypointHidesOnlyItsOwnRendererOnceItStarts) {
    // The marker and its child both have a renderer, so hiding the whole subtree would be noticed.
    auto& marker = world.create_object("Marker");
    auto& own = marker.add_component<eng::MeshRenderer>();
    auto& child = world.create_object("Flag", &marker.transform());
    auto& childs = child.add_component<eng::MeshRenderer>();
    marker.add_component<Waypoint>();
    frames(1);
    EXPECT_FALSE(own.enabled());
    EXPECT_TRUE(childs.enabled()) << "a renderer on a child is not the marker's";
    EXPECT_TRUE(marker.active_self()) << "the marker stays in the scene";

    // Turning the renderer back on and running more frames tells a one-time action at the start
    // from one repeated in update.
    own.set_enabled(true);
    frames(5);
    EXPECT_TRUE(own.enabled()) << "it hides the renderer once, at its start, not every frame";
}

TEST_F(Props, WaypointOnAnInactiveObjectHidesItsRendererWhenTheObjectFirstTurnsOn) {
    auto& marker = world.create_object("Marker");
    // Switched off before the Waypoint is added, so the component has no chance to start until the
    // object turns on.
    marker.set_active(false);
    auto& own = marker.add_component<eng::MeshRenderer>();
    marker.add_component<Waypoint>();
    frames(3);
    EXPECT_TRUE(own.enabled());
    marker.set_active(true);
    frames(1);
    EXPECT_FALSE(own.enabled());
}

TEST_F(Props, WaypointWithoutARendererDoesNothingAndReportsNothing) {
    eng::LogCapture log;
    auto& marker = world.create_object("Marker");
    auto& waypoint = marker.add_component<Waypoint>();
    frames(3);
    // Shows that the start did run, so the quiet log is not just the result of a component that
    // was skipped.
    EXPECT_TRUE(waypoint.started());
    EXPECT_TRUE(marker.active_self());
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(log.lines().empty()) << log.texts().front();
}

// ---------------------------------------------------------------- the props as scene data

std::string props_scene(const std::string& timer_fields) {
    // The caller supplies the timer's fields as a JSON object, which is pasted in unchanged, so a
    // test can give good or bad settings while the rest of the scene stays the same. "Turning"
    // leaves rotatetrue out on purpose, to show its default.
    return R"({ "scene": "Props", "objects": [
      { "id": "still", "name": "Still", "components": [ { "type": "camrotate", "fields": { "rotatetrue": false } } ] },
      { "id": "turning", "name": "Turning", "components": [ { "type": "camrotate" } ] },
      { "id": "wheel", "name": "Wheel", "components": [ { "type": "rotate" } ] },
      { "id": "label", "name": "Label", "components": [ { "type": "Text", "fields": { "text": "" } } ] },
      { "id": "timer", "name": "Timer", "components": [ { "type": "SimpleTimer", "fields": )" +
           timer_fields + R"( } ] },
      { "id": "marker", "name": "Marker", "components": [ { "type": "Waypoint" } ] },
      { "id": "spawner", "name": "Spawner", "components": [ { "type": "ObjectSpawner" } ] },
      { "id": "levels", "name": "Levels", "components": [ { "type": "levelmanager" } ] },
      { "id": "modes", "name": "Modes", "components": [ { "type": "modeselection" } ] }
    ] })";
}

// The source and the error list are kept after prepare() returns, so a test can give the same
// source to the world or read the messages. prepare() does not clear the list; each test here
// calls it once.
struct PropsScene : Props {
    test_support::ScratchDir dir{"tr-props"};
    std::shared_ptr<eng::data::JsonSceneSource> source;
    std::vector<std::string> errors;

    std::unique_ptr<eng::PreparedScene> prepare(const std::string& timer_fields) {
        // The scene file must exist under scenes/ with the scene's own name before the source is
        // asked for it.
        std::filesystem::create_directories(dir / "scenes");
        test_support::write_file(dir / "scenes" / "Props.json", props_scene(timer_fields));
        source = std::make_shared<eng::data::JsonSceneSource>(dir.path());
        return source->prepare("Props", errors);
    }
    std::string all_errors() const {
        std::string all;
        for (auto& e : errors) all += e + "\n";
        return all;
    }
};

TEST_F(PropsScene, EveryPropLoadsFromSceneDataWithItsSetting) {
    // This first call checks the data and reports any errors in the failure message. The prepared
    // scene is dropped, and load_scene() below loads it again by name.
    ASSERT_NE(prepare(R"({ "text": "#label:Text" })"), nullptr) << all_errors();
    // The source, its world and the build list are all set up before the load is asked for.
    world.set_scene_source(source);
    source->set_world(&world);
    world.set_build_list({"Props"});
    world.load_scene("Props");
    frames(6);
    ASSERT_EQ(world.scene_name(), "Props");

    auto turned = [&](const char* path) {
        return eng::math::angle(eng::math::identity(), world.find_path(path)->transform().rotation());
    };
    // The bounds are loose because the load may use up some of the six frames. The most they could
    // give is 1.2 degrees for camrotate and 60 for rotate.
    EXPECT_NEAR(turned("Still"), 0.0f, 1e-4f) << "the scene's rotatetrue false holds it";
    EXPECT_GT(turned("Turning"), 0.5f) << "rotatetrue is on where the scene leaves it out";
    EXPECT_GT(turned("Wheel"), 10.0f);
    // rfind with position 0 tests for a prefix. A few frames after 300 the text reads
    // 299-something, so it starts with a 2, which also shows that the reference to the label was
    // resolved.
    EXPECT_EQ(world.find_path("Label")->get_component<eng::Text>()->text.rfind("time Left:2", 0), 0u)
        << world.find_path("Label")->get_component<eng::Text>()->text;
    // For these it is enough that their types are known to the loader and that the objects stay
    // active.
    for (const char* placeholder : {"Spawner", "Levels", "Modes"})
        EXPECT_TRUE(world.find_path(placeholder)->active_self()) << placeholder;
}

// The value 10 is a perfectly good number, so the refusal is about the field itself: the remaining
// time is not something a scene may set. The message must give both the file and the path of the
// field, so that the entry can be found.
TEST_F(PropsScene, ARemainingTimeGivenBySceneDataIsRefusedNamingTheField) {
    EXPECT_EQ(prepare(R"({ "text": "#label:Text", "timeLeft": 10 })"), nullptr);
    const std::string all = all_errors();
    EXPECT_NE(all.find("Props.json"), std::string::npos) << all;
    EXPECT_NE(all.find("/fields/timeLeft"), std::string::npos) << all;
}

TEST_F(PropsScene, ATimerTextThatIsNotATextIsRefused) {
    // The id exists, but that object carries a Waypoint and no Text, so it is the kind of target
    // that is wrong and not a missing one.
    EXPECT_EQ(prepare(R"({ "text": "#marker" })"), nullptr);
    const std::string all = all_errors();
    EXPECT_NE(all.find("/fields/text"), std::string::npos) << all;
}

}  // namespace
