/*
 * Runs short scripts through ScenarioRunner against a small world built by hand, and checks the
 * exit code, the exact output and what the script changed. Exit 0 means that every line held, 1
 * that an expectation failed, and 2 that a line could not be carried out; the run stops at the
 * first such line. RunnerProbe gives the scripts fields, operations and a GUI button to work on,
 * and the Runner fixture places it on Root. Within a test the scripts share one world, so what one
 * of them changes is still there for the next. The last test calls the line splitter directly and
 * needs no world.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "app/scenario_runner.hpp"
#include "engine/ui/headless_gui.hpp"
#include "platform/behaviour.hpp"
#include "platform/gui.hpp"
#include "platform/log.hpp"
#include "platform/registration.hpp"
#include "platform/store.hpp"
#include "platform/ui.hpp"

namespace {

// Its three operations take an integer, a string and nothing, the argument shapes that the `call`
// lines below try. Their effects land in score and last, where expect-field can read them back.
class RunnerProbe : public eng::Behaviour {
public:
    int score = 0;
    std::string last = "none";
    int gui_clicks = 0;
    void Add(int n) { score += n; }
    void Name(std::string s) { last = s; }
    void Reset() { score = 0; }
    void gui() override {
        // The button exists only while gui() runs and reports a press by returning true, so the
        // press is counted on the spot.
        if (eng::gui::button({10, 10, 100, 50}, "Run fast")) ++gui_clicks;
    }
};

}  // namespace

// Scripts reach the members by the strings given here. A member that is not listed, such as
// gui_clicks, is out of their reach and can only be checked from the test itself.
ENG_TYPE(RunnerProbe, t.field("score", &RunnerProbe::score)
                          .field("last", &RunnerProbe::last)
                          .op("Add", &RunnerProbe::Add)
                          .op("Name", &RunnerProbe::Name)
                          .op("Reset", &RunnerProbe::Reset););

namespace {

// Root carries the probe and has the children Label and Locked; Car stands at the top level and is
// the only object tagged "player", which the count of 1 relies on.
class Runner : public ::testing::Test {
protected:
    Runner() {
        world.add_system(std::make_unique<eng::HeadlessGui>());
        auto& root = world.create_object("Root");
        probe = &root.add_component<RunnerProbe>();
        auto& label = world.create_object("Label", &root.transform());
        label.add_component<eng::Text>().text = "Score 0";
        locked = &world.create_object("Locked", &root.transform()).add_component<eng::Button>();
        // Active but not interactable: the same object serves as a passing expect-active and as a
        // click that must be refused.
        locked->interactable = false;
        world.create_object("Car").set_tag("player");
    }
    // Passes on the feed as it stands at the time of the call. A test that wants key, mouse or
    // scroll lines to work must fill in `input` first; while it is empty, "key W" is refused
    // because there is no input feed.
    int run(const std::string& text) {
        out.str("");
        return app::ScenarioRunner(world, 60, input).run_text("play.txt", text, out);
    }
    eng::World world;
    RunnerProbe* probe;
    eng::Button* locked;
    app::ScriptInput input;
    std::ostringstream out;
};

TEST_F(Runner, EveryVerbRunsAndTheExpectationsHold) {
    std::vector<std::string> keys;
    // Keeps the order of the key changes, so that a press and its release can be told from a key
    // that is only held.
    input.key = [&](const std::string& k, bool down) { keys.push_back(k + (down ? " down" : " up")); };
    float mouse_x = 0, wheel = 0;
    input.mouse = [&](float dx, float) { mouse_x += dx; };
    input.scroll = [&](float d) { wheel += d; };
    // Written before the script starts, so expect-log must also find earlier lines.
    eng::Log::info("runner saw this line");
    // The lines build on each other: the call to Add makes the score of 4 that expect-field reads,
    // and set-int stores the 12 that expect-int finds. Indentation, trailing comments and the
    // blank last line must all be harmless. Each of the two lose-gl-context lines logs that there
    // is no context to drop, hence the count of 2 at the end.
    int code = run(R"(# a comment line
        wait 0.5            # 30 frames
        frames 3
        call Root RunnerProbe Add 4
        call Root RunnerProbe Name "two words"
        expect-field Root RunnerProbe score 4
        expect-field Root RunnerProbe last "two words"
        expect-text Root/Label "Score 0"
        teleport Car 1 2 3
        set-int coins 12
        expect-int coins 12
        set-string car "blue one"
        expect-string car "blue one"
        expect-count player 1
        expect-active Root/Locked true
        expect-time-scale 1
        expect-log "runner saw"
        expect-no-log "never written"
        gui "Run fast"
        key W
        hold Space
        release Space
        mouse 5 0
        scroll -1
        lose-gl-context
        lose-gl-context lost
        expect-log "no drawing context to drop, this run draws nothing" 2
    )");
    EXPECT_EQ(code, 0) << out.str();
    // wait 0.5 is 30 frames at 60 a second and frames 3 adds three; the other four come from verbs
    // that run frames of their own. A verb that starts or stops doing so changes this sum.
    EXPECT_EQ(world.frame_count(), 30u + 3u + 1u + 1u + 2u);
    EXPECT_EQ(probe->gui_clicks, 1);
    // `key` sends both the press and the release, `hold` only the press and `release` only the
    // release.
    EXPECT_THAT(keys, ::testing::ElementsAre("W down", "W up", "Space down", "Space up"));
    EXPECT_FLOAT_EQ(mouse_x, 5);
    EXPECT_FLOAT_EQ(wheel, -1);
    EXPECT_NEAR(world.find_path("Car")->transform().position().z, 3, 1e-5);
}

TEST_F(Runner, FirstFailedExpectationStopsWithLineAndWhatWasFound) {
    struct Case {
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {"expect-scene MainMenu", "play.txt:1: expected scene \"MainMenu\", found \"\"\n"},
        {"frames 1\nexpect-int coins 5", "play.txt:2: expected \"coins\" = 5, found 0 (no such key)\n"},
        {"expect-string car red", "play.txt:1: expected \"car\" = \"red\", found \"\"\n"},
        {"expect-active Root/Label false", "play.txt:1: expected Root/Label to be inactive, found it active\n"},
        {"expect-text Root/Label \"Score 1\"", "play.txt:1: expected Root/Label to show \"Score 1\", found \"Score 0\"\n"},
        {"expect-time-scale 0", "play.txt:1: expected time scale 0, found 1\n"},
        {"expect-count Enemy 1", "play.txt:1: expected 1 active objects tagged \"Enemy\", found 0\n"},
        {"expect-field Root RunnerProbe score 2", "play.txt:1: expected RunnerProbe.score of Root = 2, found 0\n"},
        {"expect-log \"not there\"", "play.txt:1: expected a log line containing \"not there\", found none\n"},
        {"click Root/Locked", "play.txt:1: expected Root/Locked to be clickable, found it not interactable\n"},
        {"gui Walk", "play.txt:1: expected a GUI button \"Walk\", found \"Run fast\"\n"},
        {"expect-scene X\nexpect-scene Y", "play.txt:1: expected scene \"X\", found \"\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(run(c.script), 1);
        EXPECT_EQ(out.str(), c.message);
    }
}

// A press refused because a modal panel is on screen names that panel (the topmost one when two
// are open), for every kind of widget; widgets on the panel itself stay pressable.
TEST_F(Runner, APressBehindAModalPanelNamesThePanel) {
    // Each panel becomes the last child of Root at the time of the call, and a later sibling lies
    // above the earlier ones. The order of creation therefore decides which panel is topmost.
    auto modal_panel = [&](const char* name) -> eng::GameObject& {
        auto& panel = world.create_object(name, &world.find_path("Root")->transform());
        panel.add_component<eng::RectTransform>().modal = true;
        return panel;
    };
    // One object carries all three kinds of widget, so click, toggle and slide can share a path.
    // It is made before the dialog and so lies beneath it.
    auto& under = world.create_object("Under", &world.find_path("Root")->transform());
    under.add_component<eng::Button>();
    under.add_component<eng::Toggle>();
    under.add_component<eng::Slider>();
    auto& dialog = modal_panel("Dialog");
    world.create_object("Ok", &dialog.transform()).add_component<eng::Button>();

    struct Case {
        const char* script;
        const char* message;
    };
    // Locked has two reasons to refuse the press, and the message must give both, its own state
    // first.
    const Case cases[] = {
        {"click Root/Under", "play.txt:1: expected Root/Under to be clickable, found it behind the modal panel Root/Dialog\n"},
        {"toggle Root/Under", "play.txt:1: expected Root/Under to be clickable, found it behind the modal panel Root/Dialog\n"},
        {"slide Root/Under 0.5",
         "play.txt:1: expected Root/Under to be clickable, found it behind the modal panel Root/Dialog\n"},
        {"click Root/Locked",
         "play.txt:1: expected Root/Locked to be clickable, found it not interactable, behind the modal panel Root/Dialog\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(run(c.script), 1);
        EXPECT_EQ(out.str(), c.message);
    }
    EXPECT_EQ(run("click Root/Dialog/Ok"), 0) << out.str();

    // The same click passed just before, so the new panel on top is the only thing that can make
    // it fail.
    modal_panel("Confirm");
    EXPECT_EQ(run("click Root/Dialog/Ok"), 1);
    EXPECT_EQ(out.str(), "play.txt:1: expected Root/Dialog/Ok to be clickable, found it behind the modal panel Root/Confirm\n");
}

TEST_F(Runner, LinesThatCannotRunStopWithExitTwoAndTheReason) {
    struct Case {
        // A std::string, unlike the tables above, because one script and its message are put
        // together at run time.
        std::string script;
        std::string message;
    };
    // 100000 arrays, one inside the other. The value must be refused at the limit of 64 levels,
    // since following it all the way down by recursion could use up the stack.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // Many values sit just past a limit: 3600 seconds at 60 frames each make 216000 frames, so
    // 216001 is one too many, and 18446744073709551616 is 2^64, one more than a 64-bit index can
    // hold. 99999999999 is an integer but does not fit in 32 bits, so it gets a different message
    // from the twenty nines, which are not accepted as an integer at all. The last finger case
    // uses a number no other case puts down, so it does not depend on what they left behind.
    const Case cases[] = {
        {"wait 1e13", "play.txt:1: SECONDS must be at most 3600 (one hour): wait 1e13\n"},
        {"wait 3600.5", "play.txt:1: SECONDS must be at most 3600 (one hour): wait 3600.5\n"},
        {"frames 216001", "play.txt:1: N must be at most 216000 (one hour of frames): frames 216001\n"},
        {"frames 99999999999999999999",
         "play.txt:1: N must be an integer, got \"99999999999999999999\": frames 99999999999999999999\n"},
        {"expect-log hello -1", "play.txt:1: N must not be negative: expect-log hello -1\n"},
        {"expect-count player -1", "play.txt:1: N must not be negative: expect-count player -1\n"},
        {"expect-dump /objects/18446744073709551616 1",
         "play.txt:1: POINTER holds an array index no array can have: \"/objects/18446744073709551616\": "
         "expect-dump /objects/18446744073709551616 1\n"},
        {"expect-dump /time 1e400", "play.txt:1: VALUE cannot be used: /: number out of range: 1e400: expect-dump /time 1e400\n"},
        {"expect-field Root RunnerProbe score " + deep,
         "play.txt:1: VALUE cannot be used: /0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0"
         "/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0: nested deeper than 64 levels: expect-field Root RunnerProbe score " +
             deep + "\n"},
        {"jump 3", "play.txt:1: unknown verb \"jump\": jump 3\n"},
        {"wait", "play.txt:1: usage: wait SECONDS: wait\n"},
        {"wait soon", "play.txt:1: SECONDS must be a number, got \"soon\": wait soon\n"},
        {"frames -2", "play.txt:1: N must not be negative: frames -2\n"},
        {"click Nowhere", "play.txt:1: no object at path \"Nowhere\": click Nowhere\n"},
        {"click Root/Label", "play.txt:1: Root/Label has no Button component: click Root/Label\n"},
        {"expect-text \"Root/Label", "play.txt:1: unterminated double quote: expect-text \"Root/Label\n"},
        {"call Root RunnerProbe Jump", "play.txt:1: RunnerProbe has no operation \"Jump\": call Root RunnerProbe Jump\n"},
        {"call Root RunnerProbe Add", "play.txt:1: RunnerProbe.Add takes an argument: integer: call Root RunnerProbe Add\n"},
        {"call Root RunnerProbe Reset 1", "play.txt:1: RunnerProbe.Reset takes no argument: call Root RunnerProbe Reset 1\n"},
        {"call Root RunnerProbe Add x", "play.txt:1: ARG must be an integer, got \"x\": call Root RunnerProbe Add x\n"},
        {"expect-field Root RunnerProbe speed 1", "play.txt:1: RunnerProbe has no field \"speed\": expect-field Root RunnerProbe speed 1\n"},
        {"expect-active Root maybe", "play.txt:1: expected true or false, got \"maybe\": expect-active Root maybe\n"},
        {"key W", "play.txt:1: key: this build has no input feed: key W\n"},
        {"set-int coins 99999999999", "play.txt:1: N is out of the 32-bit range: 99999999999: set-int coins 99999999999\n"},
        {"finger-down 1 20", "play.txt:1: usage: finger-down ID X Y: finger-down 1 20\n"},
        {"lose-gl-context sideways",
         "play.txt:1: lose-gl-context: expected released or lost, got \"sideways\": lose-gl-context sideways\n"},
        {"finger-up", "play.txt:1: usage: finger-up ID [X Y]: finger-up\n"},
        {"finger-down -1 20 30",
         "play.txt:1: ID must be a finger number from 0 to 2147483647, got -1: finger-down -1 20 30\n"},
        {"finger-down 1 2e6 30", "play.txt:1: X and Y must be layout pixels within a million of the screen: finger-down 1 2e6 30\n"},
        {"finger-move 4 20 30", "play.txt:1: finger-move: finger 4 is not down: finger-move 4 20 30\n"},
        {"finger-up 4", "play.txt:1: finger-up: finger 4 is not down: finger-up 4\n"},
        {"finger-down 4 20 30\nfinger-up 4\nfinger-up 4", "play.txt:3: finger-up: finger 4 is not down: finger-up 4\n"},
        {"finger-down 5 20 30\nfinger-down 5 40 30", "play.txt:2: finger-down: finger 5 is down already: finger-down 5 40 30\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(run(c.script), 2);
        // Compared whole, so the line number, the reason and the repeated script line are all
        // fixed by the table.
        EXPECT_EQ(out.str(), c.message);
    }
}

TEST(ScriptWords, QuotesGroupAndHashesOutsideQuotesStartComments) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    };
    // A # inside quotes stays in its word, while one outside ends the line. An empty pair of
    // quotes still makes a word, an empty one, whereas a line of blanks or only a comment gives no
    // words and is still a success.
    const Case cases[] = {
        {"wait 3.5", {"wait", "3.5"}},
        {"  expect-text A/B \"Level 1 # of 4\"  # trailing", {"expect-text", "A/B", "Level 1 # of 4"}},
        {"set-string k \"say \\\"hi\\\"\"", {"set-string", "k", "say \"hi\""}},
        {"set-string k \"\"", {"set-string", "k", ""}},
        {"# only a comment", {}},
        {"\t\r", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> words;
        std::string problem;
        EXPECT_TRUE(app::ScenarioRunner::split_line(c.line, words, problem));
        EXPECT_EQ(words, c.words);
    }
    std::vector<std::string> words;
    std::string problem;
    // The b follows the closing quote directly. The line is refused with a reason, so "a"b is
    // never quietly joined into ab.
    EXPECT_FALSE(app::ScenarioRunner::split_line("gui \"a\"b", words, problem));
    EXPECT_EQ(problem, "a closing double quote must end its word");
}

}  // namespace
