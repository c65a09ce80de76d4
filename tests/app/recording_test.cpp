// Reading recordings: what a damaged or foreign file is told, by line.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/recording.hpp"
#include "platform/ui.hpp"
#include "platform/world.hpp"
#include <unistd.h>

namespace {

// Puts the text in a temporary file, reads it back and reduces the outcome to one string: "read"
// for an accepted recording, the reader's message otherwise. None of the expected parts in the
// table occurs in "read", so a damaged file that is accepted fails its case too.
std::string read_error(const std::string& text) {
    static int serial = 0;
    // The process id keeps test processes running at the same time apart, and the counter keeps
    // the calls of one process apart.
    auto file = std::filesystem::temp_directory_path() /
                ("tr_recording_" + std::to_string(::getpid()) + "_" + std::to_string(serial++) + ".txt");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the reader opens it. A named stream would need closing first.
    std::ofstream(file) << text;
    std::string error;
    auto rec = app::read_recording(file, error);
    std::filesystem::remove(file);
    return rec ? std::string("read") : error;
}

const std::string head = "turret-rally recording 1\nseed 5\n";

TEST(Recording, DamagedLinesAreRefusedNamingTheirLine) {
    struct Case {
        std::string text;
        std::string expected;  // part of the error
    };
    const std::vector<Case> cases = {
        {"", "is empty"},
        {"some other file\n", ":1: not a recording"},
        {"turret-rally recording 1\nstep 0.1\n", "no \"seed\" line"},
        {head + "seed 6\n", ":3: \"seed\" takes one whole number, once"},
        {head + "step -1\n", ":3: \"step\" takes a frame length"},
        {head + "step 1e400\n", ":3: \"step\" takes a frame length"},
        {head + "step nan\n", ":3: \"step\" takes a frame length"},
        {head + "key-down no-such-key\n", ":3: unknown key"},
        {head + "mouse 1\n", ":3: \"mouse\" takes two numbers"},
        {head + "screen 0 720\n", ":3: \"screen\" takes a width and a height"},
        {head + "click\n", ":3: \"click\" takes an object path"},
        {head + "finger-down 1 20\n", ":3: \"finger-down\" takes a finger number and a point X Y"},
        {head + "finger-move one 20 30\n", ":3: \"finger-move\" takes a finger number and a point X Y"},
        {head + "finger-up 2 20 inf\n", ":3: \"finger-up\" takes a finger number and a point X Y"},
        {head + "finger-up -1 20 30\n", ":3: \"finger-up\" takes a finger number and a point X Y"},
        {head + "step 0.02\npref int \"a\" 1\n", ":4: saved values come before the first event"},
        {head + "pref int \"a\" 99999999999\n", ":3: an int saved value is a 32-bit whole number"},
        {head + "pref string \"a\" 5\n", ":3: a string saved value is a JSON string"},
        {head + "pref int a 5\n", ":3: a saved value's key is a JSON string"},
        {head + "end\nstep 0.02\n", ":4: nothing may follow \"end\""},
        {head + "teleport Car 0 0 0\n", ":3: unknown line \"teleport\""},
        {"turret-rally recording 0\nseed 5\n", ":1: not a recording"},
        {"turret-rally recording two\nseed 5\n", ":1: not a recording"},
        {"turret-rally recording 3\nseed 5\n", ":1: a recording of format 3, from a later build: this one reads formats 1 to 2"},
    };
    // The streamed text is evaluated only when the check fails, so read_error runs a second time
    // just for a failing case.
    for (const auto& c : cases) EXPECT_NE(read_error(c.text).find(c.expected), std::string::npos)
        << "for:\n" << c.text << "got: " << read_error(c.text);
}

TEST(Recording, FramesKeepTheirEventsInOrderAndSavedValuesTheirTypes) {
    auto file = std::filesystem::temp_directory_path() / ("tr_recording_ok_" + std::to_string(::getpid()) + ".txt");
    std::ofstream(file) << head
                        << "pref int \"total_coins\" 300\npref string \"name \\\"x\\\"\" \"caf\\u00e9 \\\"y\\\"\"\n"
                           "key-down left shift\nclick Canvas/Play Button\nstep 0.016666666666666666\n"
                           "gui Start\nstep 0.02\nclick Canvas/Home\nend\n";
    std::string error;
    auto rec = app::read_recording(file, error);
    std::filesystem::remove(file);
    ASSERT_TRUE(rec) << error;
    EXPECT_EQ(rec->seed, 5u);
    ASSERT_EQ(rec->saved_game.size(), 2u);
    EXPECT_EQ(std::get<int>(rec->saved_game[0].value), 300);
    EXPECT_EQ(rec->saved_game[1].key, "name \"x\"");
    // The file spells the letter as a JSON escape, and the reader must hand back the character
    // itself.
    EXPECT_EQ(std::get<std::string>(rec->saved_game[1].value), "caf\u00e9 \"y\"");
    ASSERT_EQ(rec->frames.size(), 2u);
    ASSERT_EQ(rec->frames[0].events.size(), 2u);
    EXPECT_EQ(rec->frames[0].events[1].text, "click Canvas/Play Button");
    // Compared exactly on purpose: the decimal text must come back as the very same double, or a
    // replayed frame would differ in length from the recorded one.
    EXPECT_EQ(rec->frames[0].seconds, 0.016666666666666666);
    EXPECT_EQ(rec->frames[1].events[0].line, 8);
    ASSERT_EQ(rec->after_last_frame.size(), 1u);
    EXPECT_TRUE(rec->complete);
}

// The counterpart of read_error for texts that must be accepted. A refusal is reported here with
// the reader's message, and the empty optional is still returned. The file name can be the same on
// each call because the file is removed before the function returns.
std::optional<app::Recording> read_text(const std::string& text) {
    auto file = std::filesystem::temp_directory_path() / ("tr_recording_text_" + std::to_string(::getpid()) + ".txt");
    std::ofstream(file) << text;
    std::string error;
    auto rec = app::read_recording(file, error);
    std::filesystem::remove(file);
    EXPECT_TRUE(rec) << error;
    return rec;
}

TEST(Recording, TheFormatIsReadFromTheFirstLine) {
    EXPECT_EQ(read_text(head)->format, 1);
    EXPECT_EQ(read_text("turret-rally recording 2\nseed 5\n")->format, 2);
}

// A recording of format 1 holds a click for each press the game made for a key, after it: the
// replay skips one recorded click per such press, of that button, among the events fed before the
// next frame; every other click is the player's and is pressed.
TEST(Recording, AFormatOneReplaySkipsOnlyTheClicksOfPressesTheGameMade) {
    auto format_one = read_text(head);
    auto format_two = read_text("turret-rally recording 2\nseed 5\n");
    ASSERT_TRUE(format_one && format_two);
    eng::World world;
    EXPECT_EQ(app::CausedPressFilter::attach(world, *format_two), nullptr) << "format 2 holds no such clicks";
    auto filter = app::CausedPressFilter::attach(world, *format_one);
    ASSERT_NE(filter, nullptr);
    // Both buttons are created after the filter is attached, so it has to notice presses of
    // widgets that did not exist at that time.
    auto& pause = world.create_object("PauseButton").add_component<eng::Button>();
    world.create_object("Other").add_component<eng::Button>();

    EXPECT_TRUE(pause.invoke());
    // Neither a click on another button nor an event of another kind uses up the pending press, so
    // the matching click two lines on is still skipped.
    EXPECT_FALSE(filter->skips("click Other"));
    EXPECT_FALSE(filter->skips("key-down escape"));
    EXPECT_TRUE(filter->skips("click PauseButton"));
    EXPECT_FALSE(filter->skips("click PauseButton")) << "a second click of it is the player's";

    // invoke() leaves a press waiting for its recorded click, and frame_fed() then drops it.
    // Without that, a real click of the player's in a later frame would be swallowed.
    EXPECT_TRUE(pause.invoke());
    filter->frame_fed();
    EXPECT_FALSE(filter->skips("click PauseButton")) << "a press of an earlier frame matches nothing later";

    EXPECT_TRUE(pause.click());
    EXPECT_FALSE(filter->skips("click PauseButton")) << "a replayed click is no press of the game's";
}

// The saved game goes into a recording whole, however long a saved string is, and comes back as
// it was: quotes, backslashes, line breaks and control characters included.
TEST(Recording, LongSavedStringsAreWrittenOnOneLineAndReadBack) {
    std::string long_text;
    // The growing number makes every piece different, so a part lost or repeated in the middle
    // would show. The space after \x01 also ends the hex escape.
    for (int i = 0; long_text.size() < 300 * 1024; ++i) long_text += "caf\u00e9 \"q\" \\ \n\r\t\x01 " + std::to_string(i);
    const std::vector<eng::StoreEntry> saved = {
        {"total_coins", 300}, {"Name", long_text}, {std::string(70 * 1024, 'k'), std::string("short")}};
    auto file = std::filesystem::temp_directory_path() / ("tr_recording_long_" + std::to_string(::getpid()) + ".txt");
    std::string error;
    {
        // The world lives only in this block, so it is gone before the file is read.
        eng::World world;
        auto* recorder = app::RunRecorder::attach(world, file, 9, saved, error);
        ASSERT_NE(recorder, nullptr) << error;
        // One step, hence the single frame expected below.
        world.step(1.0 / 60);
        recorder->finish();
    }
    auto rec = app::read_recording(file, error);
    std::filesystem::remove(file);
    ASSERT_TRUE(rec) << error;
    ASSERT_EQ(rec->saved_game.size(), saved.size());
    for (std::size_t i = 0; i < saved.size(); ++i) {
        EXPECT_EQ(rec->saved_game[i].key, saved[i].key);
        EXPECT_EQ(rec->saved_game[i].value, saved[i].value) << "saved value " << i;
    }
    EXPECT_EQ(rec->frames.size(), 1u);
    EXPECT_TRUE(rec->complete);
}

// Past what a line may hold, the reader stops at the line without reading it whole, and the
// recorder refuses to start a recording no reader would take, naming the saved value.
TEST(Recording, ALineBeyondTheBoundIsRefusedOnBothSides) {
    // The value alone is as long as a whole line may be; the words, key and quotes around it take
    // the line past the bound.
    const std::string too_long(app::Recording::longest_line, 'x');
    EXPECT_NE(read_error(head + "pref string \"Name\" \"" + too_long + "\"\nend\n").find(":3: the line is longer than 64 MiB"),
              std::string::npos);

    auto file = std::filesystem::temp_directory_path() / ("tr_recording_refused_" + std::to_string(::getpid()) + ".txt");
    std::string error;
    eng::World world;
    // The small entry comes first, so the message has to pick out the entry that is too long.
    EXPECT_EQ(app::RunRecorder::attach(world, file, 9, {{"total_coins", 5}, {"Name", too_long}}, error), nullptr);
    EXPECT_NE(error.find("the saved value \"Name\" is longer than the 64 MiB a recording holds on a line"),
              std::string::npos)
        << error;
    EXPECT_FALSE(std::filesystem::exists(file)) << "no recording that cannot be replayed is left";
}

}  // namespace

namespace {

// A replayed finger holds and presses the widget under it as the player's finger did.
TEST(Recording, FingerEventsReplayThroughTheWorldsPointers) {
    eng::World world;
    auto& object = world.create_object("Fire");
    auto& rt = object.add_component<eng::RectTransform>();
    // With anchor and pivot at zero the button covers 100 to 210 on both axes: 150,150 and
    // 150.5,190 lie on it, 400,400 does not.
    rt.anchor = {0, 0};
    rt.pivot = {0, 0};
    rt.position = {100, 100};
    rt.size = {110, 110};
    auto& fire = object.add_component<eng::Button>();
    auto& marker = world.create_object("Marker");
    // Pressing the button switches Marker off, so Marker still being active means that no press
    // has happened.
    eng::UiBinding off;
    off.set_active_target = eng::ObjectRef(&marker);
    off.set_active_value = false;
    fire.on_click.push_back(off);
    world.step(0);

    std::string error;
    ASSERT_TRUE(app::apply_recorded_event(world, "finger-down 3 150 150", error)) << error;
    ASSERT_TRUE(app::apply_recorded_event(world, "finger-down 4 150.5 190", error)) << error;
    EXPECT_TRUE(fire.held);
    ASSERT_TRUE(app::apply_recorded_event(world, "finger-move 4 400 400", error)) << error;
    ASSERT_TRUE(app::apply_recorded_event(world, "finger-up 4 400 400", error)) << error;
    EXPECT_TRUE(fire.held) << "finger 3 still holds it";
    EXPECT_TRUE(marker.active_self()) << "a finger lifted outside presses nothing";
    // The last finger on the button is lifted over it, which both ends the hold and presses it.
    ASSERT_TRUE(app::apply_recorded_event(world, "finger-up 3 150 150", error)) << error;
    EXPECT_FALSE(fire.held);
    EXPECT_FALSE(marker.active_self());

    EXPECT_FALSE(app::apply_recorded_event(world, "finger-down 3 x 150", error));
    EXPECT_NE(error.find("\"finger-down\" takes a finger number and a point X Y"), std::string::npos) << error;
}

}  // namespace
