// The command table: how a word is held to its argument's kind, how a script line and a recorded
// line are cut into arguments, and what the table refuses to hold.
#include <gtest/gtest.h>

#include <sstream>

#include "app/command_table.hpp"

namespace {

// The message of a refused call, or "" when it went through.
template <class F>
std::string refusal(F&& f) {
    // Only CommandStop is caught. Any other exception leaves the helper and fails the test, so it
    // cannot pass for a refusal.
    try {
        f();
    } catch (const app::CommandStop& stop) {
        // Checked here once for every refusal, so the callers need to compare only messages.
        EXPECT_EQ(stop.code, 2);
        return stop.message;
    }
    return "";
}

TEST(CommandTable, WordsAreHeldToTheirArgumentsKind) {
    using K = app::ArgKind;
    // An empty refused text means the word must be taken, and number is then compared too. Rows
    // for keys, text and paths leave number at 0, which demands that reading them leaves it at 0.
    struct Case {
        K kind;
        std::string word;
        std::string refused;  // part of the message; empty: taken
        double number = 0;
    };
    // Many rows sit on or just past an edge: 2147483647 is the largest 32-bit integer and one more
    // is refused, -1 is still a unit while 1.01 is not, and 1e309 is beyond what a double can
    // hold. A pointer id may be negative, as -7 shows, but not -1.
    const std::vector<Case> cases = {
        {K::number, "-3.5", "", -3.5},
        {K::number, "1e309", "N must be a number, got \"1e309\""},
        {K::number, "nan", "must be a number"},
        {K::number, "3x", "must be a number"},
        {K::real, "1e31", "N must be within 1e+30 of 0"},
        {K::unit, "-1", "", -1},
        {K::unit, "1.01", "within 1 of 0"},
        {K::integer, "2.5", "N must be an integer, got \"2.5\""},
        {K::integer, "99999999999999999999", "must be an integer"},
        {K::count, "0", "", 0},
        {K::count, "-1", "N must not be negative"},
        {K::int32, "2147483647", "", 2147483647},
        {K::int32, "2147483648", "N is out of the 32-bit range: 2147483648"},
        {K::int32, "-2147483649", "out of the 32-bit range"},
        {K::finger, "2147483648", "N must be a finger number from 0 to 2147483647, got 2147483648"},
        {K::finger, "-1", "finger number from 0"},
        {K::pointer_id, "-1", "not the mouse's -1"},
        {K::pointer_id, "-7", "", -7},
        {K::pixels, "0", "from 1 to 100000 pixels"},
        {K::pixels, "100001", "from 1 to 100000 pixels"},
        {K::flag, "yes", "expected true or false, got \"yes\""},
        {K::key, "left shift", ""},
        {K::key, "no-such-key", "unknown key \"no-such-key\""},
        {K::text, "", ""},
        {K::path, "a b/c", ""},
    };
    for (const auto& c : cases) {
        app::ArgValue value;
        // On a refusal the assignment never happens and value stays as constructed, so the refused
        // branch looks at the message alone.
        const std::string message = refusal([&] { value = app::read_arg({"N", c.kind}, c.word); });
        if (c.refused.empty()) {
            EXPECT_EQ(message, "") << c.word;
            // The word is kept exactly as given, for numbers too, next to the value read from it.
            EXPECT_EQ(value.text, c.word);
            EXPECT_EQ(value.number, c.number) << c.word;
        } else {
            EXPECT_NE(message.find(c.refused), std::string::npos) << c.word << " gave: " << message;
        }
    }
    // The flag and integer members have no column in the table above, so they are checked here.
    EXPECT_TRUE(app::read_arg({"F", K::flag}, "true").flag);
    EXPECT_EQ(app::read_arg({"N", K::int32}, "-2147483648").integer, -2147483648LL);
}

// A table of three made-up commands, so the cutting and counting show apart from the game's verbs.
app::CommandTable small_table() {
    // "put" is added once for each language with its arguments in a different order, which shows
    // that a name has to be unique only within its language.
    app::CommandTable table;
    auto add = [&](app::Language language, std::string name, std::vector<app::ArgSpec> args) {
        app::Command command;
        command.language = language;
        command.name = std::move(name);
        command.args = std::move(args);
        // Refusals of recorded lines quote this text, which is why the messages expected further
        // down read "takes what it takes".
        command.takes = "what it takes";
        table.add(std::move(command));
    };
    using K = app::ArgKind;
    // The third value marks an argument as optional.
    add(app::Language::script, "put", {{"PATH", K::path}, {"X", K::number, true}, {"Y", K::number, true}});
    add(app::Language::recording, "put", {{"X", K::real}, {"PATH", K::path}});
    add(app::Language::recording, "hold", {{"NAME", K::key}});
    return table;
}

TEST(CommandTable, ScriptLinesTakeTheirOptionalArgumentsAllOrNone) {
    const auto table = small_table();
    EXPECT_EQ(table.find(app::Language::script, "put")->usage(), "put PATH [X Y]");
    struct Case {
        std::vector<std::string> words;
        std::string refused;
    };
    // After the verb, one word or three are accepted. Two would give X without Y, so that line
    // gets the usage text, as do too few and too many words.
    const std::vector<Case> cases = {
        {{"put", "Root"}, ""},
        {{"put", "Root", "1", "2"}, ""},
        {{"put", "Root", "1"}, "usage: put PATH [X Y]"},
        {{"put"}, "usage: put PATH [X Y]"},
        {{"put", "Root", "1", "2", "3"}, "usage: put PATH [X Y]"},
        {{"put", "Root", "1", "two"}, "Y must be a number, got \"two\""},
        {{"hold", "w"}, "unknown verb \"hold\""},  // a recording's line is no script verb
    };
    for (const auto& c : cases) {
        std::string message = refusal([&] { table.parse_script(c.words); });
        EXPECT_EQ(message, c.refused) << c.words.size() << " words";
    }
    // Arguments are counted from 0 without the verb: PATH is 0, X is 1 and Y is 2.
    auto [command, args] = table.parse_script({"put", "Root", "1", "2"});
    EXPECT_EQ(command->language, app::Language::script);
    EXPECT_EQ(args.real(2), 2.0f);
}

TEST(CommandTable, RecordedLinesGiveTheRestOfTheLineToTheLastArgument) {
    const auto table = small_table();
    // The first space after the verb's arguments begin ends X; everything after it, spaces
    // included, is PATH.
    auto [command, args] = table.parse_recorded("put 0.5 Canvas/Play Button");
    EXPECT_EQ(command->language, app::Language::recording);
    EXPECT_EQ(args.real(0), 0.5f);
    EXPECT_EQ(args.text(1), "Canvas/Play Button");
    EXPECT_EQ(table.parse_recorded("hold left shift").second.text(0), "left shift");
    struct Case {
        std::string line;
        std::string refused;
    };
    // In "put  Root" the second space ends an empty X, so X is reported missing although a word
    // follows. A bare "hold" hands its key an empty word, and key refusals come without the
    // "takes" text in front.
    const std::vector<Case> cases = {
        {"put 0.5", "\"put\" takes what it takes: PATH is missing"},
        {"put x Root", "\"put\" takes what it takes: X must be a number, got \"x\""},
        {"put  Root", "\"put\" takes what it takes: X is missing"},
        {"hold", "unknown key \"\""},
        {"hold no-such-key", "unknown key \"no-such-key\""},
        {"jump 1", "unknown line \"jump\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal([&] { table.parse_recorded(c.line); }), c.refused) << c.line;
}

TEST(CommandTable, TheGamesTableHoldsEachNameOncePerLanguageWithHelpAndAFunction) {
    const auto& table = app::commands();
    std::size_t script = 0, recorded = 0;
    for (const auto& command : table.all()) {
        EXPECT_FALSE(command.help.empty()) << command.name;
        EXPECT_TRUE(command.run) << command.name;
        // Only recorded lines must have this text, since their refusals quote it; script verbs
        // answer with their usage.
        if (command.language == app::Language::recording) {
            EXPECT_FALSE(command.takes.empty()) << command.name;
        }
        (command.language == app::Language::script ? script : recorded)++;
    }
    // These are lower bounds, so new commands do not break the test, while a table that lost most
    // of its entries does.
    EXPECT_GT(script, 30u);
    EXPECT_GT(recorded, 10u);
    app::CommandTable twice;
    app::Command command;
    // The language keeps its default in both calls, so the second add repeats name and language
    // and must throw.
    command.name = "wait";
    twice.add(command);
    EXPECT_THROW(twice.add(command), std::logic_error);

    std::ostringstream reference;
    table.print_reference(reference);
    // The newlines on both sides pin the whole line, indent included, so a longer form of the same
    // command would not match.
    EXPECT_NE(reference.str().find("\n  finger-up ID [X Y]\n"), std::string::npos);
    // PATH stands last here because the last argument of a recorded line takes the rest of it, and
    // object paths may contain spaces.
    EXPECT_NE(reference.str().find("\n  slide VALUE PATH\n"), std::string::npos)
        << "the recording's own form";
}

}  // namespace
