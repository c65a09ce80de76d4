/*
 * Holds the commands of two small languages, scenario scripts and recordings, and turns their text
 * into checked arguments. A parser looks up the command by language and first word, then passes
 * each argument through read_arg, which applies the rule of its kind. Bad input leaves by throwing
 * CommandStop, so a parser that returns has a known command and valid values. The same argument
 * specs produce the usage lines and the printed reference, so the kinds' descriptions must agree
 * with the checks made here.
 */
#include "app/command_table.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <ostream>
#include <stdexcept>

#include "engine/input/input_system.hpp"
#include "engine/ui/ui_pointers.hpp"

namespace app {

// Throws and never returns, so code after a call can rely on the check that guarded it. Code 2
// marks text that is wrong in itself, as opposed to the code 1 of `failed`.
void malformed(std::string message) {
    throw CommandStop{2, std::move(message)};
}
void failed(std::string message) {
    throw CommandStop{1, std::move(message)};
}

// Without an input system the result comes back with its handlers unassigned, so callers must
// allow for that. The lambdas keep a plain pointer to the system and must not be used after it is
// gone.
ScriptInput ScriptInput::of(eng::World& world) {
    ScriptInput input;
    auto* feed = world.system<eng::InputSystem>();
    if (!feed) return input;
    input.key = [feed](const std::string& key, bool down) {
        if (down)
            feed->key_down(key);
        else
            feed->key_up(key);
    };
    input.mouse = [feed](float dx, float dy) { feed->mouse_move(dx, dy); };
    input.scroll = [feed](float delta) { feed->scroll(delta); };
    return input;
}

// Wording for the reference only; the limits themselves are enforced in read_numeric and read_arg.
// A changed range has to be changed in both places, and a kind without a case here is described as
// "a word".
std::string_view describe(ArgKind kind) {
    switch (kind) {
        case ArgKind::number:
            return "a number";
        case ArgKind::real:
            return "a number within 1e30";
        case ArgKind::integer:
            return "a whole number";
        case ArgKind::count:
            return "a whole number from 0";
        case ArgKind::int32:
            return "a 32-bit whole number";
        case ArgKind::flag:
            return "true or false";
        case ArgKind::finger:
            return "a finger number from 0 to 2147483647";
        case ArgKind::pointer_id:
            return "a finger number";
        case ArgKind::unit:
            return "a number from -1 to 1";
        case ArgKind::pixels:
            return "whole pixels from 1 to 100000";
        case ArgKind::key:
            return "a key name";
        case ArgKind::text:
            return "a word or a quoted text";
        case ArgKind::path:
            return "an object path";
        case ArgKind::json_value:
            return "JSON, or a bare word taken as a string";
        case ArgKind::json_pointer:
            return "a JSON pointer into the state dump";
    }
    return "a word";
}

// One pair of brackets surrounds a run of optional arguments: a required `a` followed by optional
// `b` and `c` prints as "name a [b c]". The bracket is closed only at the end, so optional
// arguments must come last.
std::string Command::usage() const {
    std::string out = name;
    bool in_optional = false;
    for (const auto& arg : args) {
        out += ' ';
        if (arg.optional && !in_optional) out += '[';
        in_optional = arg.optional;
        out += arg.name;
    }
    if (in_optional) out += ']';
    return out;
}

namespace {

// The whole word has to be a number, so "1.5x" is refused. from_chars also accepts "inf" and
// "nan", which is why finiteness is tested separately.
double to_number(const ArgSpec& spec, const std::string& word) {
    double value = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(value))
        malformed(fmt::format("{} must be a number, got \"{}\"", spec.name, word));
    return value;
}

// "1.0" is refused because parsing stops at the point, and a value too large for long long is
// refused through `ec`.
long long to_integer(const ArgSpec& spec, const std::string& word) {
    long long value = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size())
        malformed(fmt::format("{} must be an integer, got \"{}\"", spec.name, word));
    return value;
}

// The numeric kinds: the word read as a number, then held to the kind's range.
void read_numeric(const ArgSpec& spec, ArgValue& value) {
    const std::string& word = value.text;
    switch (spec.kind) {
        case ArgKind::number:
            value.number = to_number(spec, word);
            return;
        case ArgKind::real:
        case ArgKind::unit: {
            value.number = to_number(spec, word);
            // The bound is inclusive on both sides: a unit argument accepts -1 and 1 themselves.
            const double bound = spec.kind == ArgKind::unit ? 1 : 1e30;
            if (std::fabs(value.number) > bound)
                malformed(fmt::format("{} must be within {} of 0, got {}", spec.name, bound, word));
            return;
        }
        default:
            break;
    }
    value.integer = to_integer(spec, word);
    // Whole-number kinds fill both fields, so a command may read either one. The real-valued kinds
    // above set only `number`.
    value.number = static_cast<double>(value.integer);
    const long long v = value.integer;
    // From here on each test applies to one kind. A plain `integer` matches none of them and may
    // be anything a long long holds.
    if (spec.kind == ArgKind::count && v < 0) malformed(fmt::format("{} must not be negative", spec.name));
    if (spec.kind == ArgKind::int32 && (v < INT32_MIN || v > INT32_MAX))
        malformed(fmt::format("{} is out of the 32-bit range: {}", spec.name, word));
    if (spec.kind == ArgKind::finger && (v < 0 || v > INT32_MAX))
        malformed(fmt::format("{} must be a finger number from 0 to {}, got {}", spec.name, INT32_MAX, word));
    // Only the mouse's reserved id is excluded; unlike `finger`, this kind has no range of its
    // own.
    if (spec.kind == ArgKind::pointer_id && v == eng::UiPointers::mouse)
        malformed(fmt::format("{} must be a finger number, not the mouse's {}", spec.name, v));
    if (spec.kind == ArgKind::pixels && (v < 1 || v > 100000))
        malformed(fmt::format("{} must be from 1 to 100000 pixels, got {}", spec.name, word));
}

}  // namespace

// Always keeps the word in `text`, whatever the kind, and adds the parsed value for flags and
// numbers.
ArgValue read_arg(const ArgSpec& spec, std::string word) {
    ArgValue value;
    value.text = std::move(word);
    switch (spec.kind) {
        // These kinds pass through unparsed; JSON, paths and pointers are not checked at this
        // point.
        case ArgKind::text:
        case ArgKind::path:
        case ArgKind::json_value:
        case ArgKind::json_pointer:
            break;
        case ArgKind::flag:
            if (value.text != "true" && value.text != "false")
                malformed(fmt::format("expected true or false, got \"{}\"", value.text));
            value.flag = value.text == "true";
            break;
        case ArgKind::key:
            if (!eng::InputSystem::is_known(value.text))
                malformed(fmt::format("unknown key \"{}\"", value.text));
            break;
        // Everything not listed above is taken as numeric, so a new kind that is not a number
        // needs its own case or it will be read as an integer.
        default:
            read_numeric(spec, value);
    }
    return value;
}

namespace {

std::size_t required_args(const Command& command) {
    return static_cast<std::size_t>(std::count_if(command.args.begin(), command.args.end(),
                                                  [](const ArgSpec& a) { return !a.optional; }));
}

}  // namespace

// A duplicate is a programming mistake rather than bad input, hence logic_error and not
// CommandStop. The same name may exist once in each language.
void CommandTable::add(Command command) {
    if (find(command.language, command.name))
        throw std::logic_error(fmt::format("the command \"{}\" is registered twice", command.name));
    commands_.push_back(std::move(command));
}

const Command* CommandTable::find(Language language, std::string_view name) const {
    for (const auto& command : commands_)
        if (command.language == language && command.name == name) return &command;
    return nullptr;
}

// `words` must not be empty: at(0) throws out_of_range otherwise. The words are already split, so
// a quoted text arrives as one entry.
std::pair<const Command*, CommandArgs> CommandTable::parse_script(
    const std::vector<std::string>& words) const {
    const Command* command = find(Language::script, words.at(0));
    if (!command) malformed(fmt::format("unknown verb \"{}\"", words[0]));
    const std::size_t given = words.size() - 1, required = required_args(*command);
    // Optional arguments are given all together or not at all: with one required and two optional,
    // 1 or 3 words are accepted but not 2. When they are left out, the returned values are fewer
    // than the command's specs.
    if (given != required && given != command->args.size()) malformed("usage: " + command->usage());
    std::vector<ArgValue> values;
    for (std::size_t i = 0; i < given; ++i) values.push_back(read_arg(command->args[i], words[i + 1]));
    return {command, CommandArgs(std::move(values))};
}

// Splits the line itself, because the last argument runs to the end, spaces included: for a
// command with two arguments, "verb 3 a b" gives "3" and "a b". All arguments are expected here,
// even ones marked optional.
std::pair<const Command*, CommandArgs> CommandTable::parse_recorded(std::string_view line) const {
    const auto space = line.find(' ');
    const std::string verb(line.substr(0, space));
    std::string_view rest = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    const Command* command = find(Language::recording, verb);
    if (!command) malformed(fmt::format("unknown line \"{}\"", verb));
    std::vector<ArgValue> values;
    for (std::size_t i = 0; i < command->args.size(); ++i) {
        const bool last = i + 1 == command->args.size();
        const auto end = last ? std::string_view::npos : rest.find(' ');
        std::string word(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        const ArgSpec& spec = command->args[i];
        try {
            // Two spaces in a row, or a line that ends early, produce an empty word. An empty key
            // name is let through so that read_arg's key check reports it.
            if (word.empty() && spec.kind != ArgKind::key) malformed(spec.name + " is missing");
            values.push_back(read_arg(spec, std::move(word)));
        } catch (const CommandStop& stop) {
            // An unknown key says so itself; otherwise the line is told what it takes.
            if (spec.kind == ArgKind::key) throw;
            // Wraps the specific complaint in the verb and its full argument list, since a
            // recorded line has no usage text of its own.
            malformed(fmt::format("\"{}\" takes {}: {}", verb, command->takes, stop.message));
        }
    }
    return {command, CommandArgs(std::move(values))};
}

namespace {

// The text in lines of at most `width` characters after `indent`, broken at spaces.
void print_wrapped(std::ostream& out, std::string_view text, std::string_view indent, std::size_t width) {
    while (!text.empty()) {
        // The search may find a space at index `width` itself, which still leaves a line of
        // exactly `width` characters: "hello you there" at width 9 breaks after "hello you".
        std::size_t cut = text.size() <= width ? text.size() : text.rfind(' ', width);
        // A word longer than the width is printed whole instead of being cut, up to the next space
        // or the end of the text.
        if (cut == std::string_view::npos || cut == 0) cut = std::min(text.find(' '), text.size());
        out << indent << text.substr(0, cut) << "\n";
        // Drops the space at the break. Since that removes at least one character even when `cut`
        // is 0, the loop always ends.
        text = cut < text.size() ? text.substr(cut + 1) : std::string_view();
    }
}

}  // namespace

// Commands appear in the order they were added, grouped by language, with the argument lines built
// from the same specs the parsers use.
void CommandTable::print_reference(std::ostream& out) const {
    auto section = [&](Language language, const char* title) {
        print_wrapped(out, title, "", 100);
        for (const auto& command : commands_) {
            if (command.language != language) continue;
            out << "\n  " << command.usage() << "\n";
            print_wrapped(out, command.help, "      ", 94);
            for (const auto& arg : command.args)
                out << "      " << arg.name << ": " << describe(arg.kind)
                    << (arg.optional ? " (optional)" : "") << "\n";
        }
    };
    section(
        Language::script,
        "Scenario verbs (turret-rally --headless --script FILE): one a line, '#' starts a comment, double "
        "quotes group words.");
    out << "\n";
    section(
        Language::recording,
        "Recording lines (turret-rally --replay FILE): after \"turret-rally recording N\", \"seed N\" and "
        "one "
        "\"pref int|string KEY VALUE\" line per saved value, each frame's events come before its \"step "
        "SECONDS\" line, and \"end\" closes a run that ended normally. An event's last argument takes the "
        "rest of the line.");
}

// Built on the first call and constant afterwards, so pointers handed out by `find` stay valid for
// the rest of the run. A name registered twice therefore shows up as an exception from the first
// call.
const CommandTable& commands() {
    static const CommandTable table = [] {
        CommandTable t;
        add_script_verbs(t);
        add_recorded_events(t);
        return t;
    }();
    return table;
}

}  // namespace app
