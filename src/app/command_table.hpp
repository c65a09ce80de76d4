#pragma once
// The commands of the two text languages of the executable: the verbs of scenario scripts and the
// event lines of recordings. Each is registered once, with its arguments and their kinds, its
// help text and the function that runs it; the scenario runner, the recording reader and replay,
// `--help-scenario` and the docs check all read this one table.
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "platform/world.hpp"

namespace app {

// The input feed that key, hold, release, mouse and scroll drive; verbs whose feed is unset
// stop the script with exit code 2.
struct ScriptInput {
    std::function<void(const std::string& key, bool down)> key;
    std::function<void(float dx, float dy)> mouse;
    std::function<void(float delta)> scroll;

    // The feed of the world's own input system (none when the world has no input).
    static ScriptInput of(eng::World& world);
};

// Stops a command: code 1 for an expectation that failed (or a press that could not be made), 2 for
// a line that cannot run.
struct CommandStop {
    int code;
    std::string message;
};
[[noreturn]] void malformed(std::string message);
[[noreturn]] void failed(std::string message);

enum class Language { script, recording };

// What an argument must be. The checked kinds refuse a word before the command runs; the others
// are read by the command itself and are named for the reference.
enum class ArgKind {
    number,        // a finite number
    real,          // a finite number a float holds (within 1e30)
    integer,       // a whole number
    count,         // a whole number from 0
    int32,         // a whole number in the 32-bit range
    flag,          // true or false
    finger,        // a finger number from 0 to 2^31 - 1
    pointer_id,    // any pointer number but the mouse's (-1), as the touch screen gave it
    unit,          // a number from -1 to 1
    pixels,        // a whole number of pixels from 1 to 100000
    key,           // a key name the input system knows
    text,          // any word or quoted text
    path,          // an object path
    json_value,    // JSON, or a bare word taken as a string
    json_pointer,  // a JSON pointer into the state dump
};
std::string_view describe(ArgKind kind);

struct ArgSpec {
    std::string name;
    ArgKind kind;
    bool optional = false;  // a command's optional arguments come last, given all together or not at all
};

struct ArgValue {
    std::string text;
    double number = 0;
    long long integer = 0;
    bool flag = false;
};

// A word read as an argument of that kind; a CommandStop of code 2 says what is wrong with it.
ArgValue read_arg(const ArgSpec& spec, std::string word);

// The arguments of one line, checked against their kinds.
class CommandArgs {
  public:
    CommandArgs() = default;
    explicit CommandArgs(std::vector<ArgValue> values) : values_(std::move(values)) {}
    std::size_t size() const { return values_.size(); }
    bool has(std::size_t i) const { return i < values_.size(); }
    const std::string& text(std::size_t i) const { return values_.at(i).text; }
    double number(std::size_t i) const { return values_.at(i).number; }
    float real(std::size_t i) const { return static_cast<float>(values_.at(i).number); }
    long long integer(std::size_t i) const { return values_.at(i).integer; }
    int int32(std::size_t i) const { return static_cast<int>(values_.at(i).integer); }
    bool flag(std::size_t i) const { return values_.at(i).flag; }

  private:
    std::vector<ArgValue> values_;
};

// A run never needs more than an hour of game time per line; anything longer is a typo
// ("wait 1e13") that would otherwise overflow the frame count or hang the run.
inline constexpr int max_wait_seconds = 3600;

// What a command runs against: the world, and for scripts the input feed and the frame stepper.
struct CommandContext {
    eng::World& world;
    const ScriptInput& input;
    std::function<void(long long)> step;  // frames; negative: microseconds of real time
    long long max_frames = 0;
};

using CommandFunction = std::function<void(CommandContext&, const CommandArgs&)>;

struct Command {
    Language language = Language::script;
    std::string name;
    std::vector<ArgSpec> args;
    std::string help;
    CommandFunction run;
    // Scripts: it changes the world past the player's input, so a recording of the run lacks it.
    bool beyond_input = false;
    // Recordings: what the line takes, for the message that refuses it ("two numbers").
    std::string takes;

    // "finger-up ID [X Y]"
    std::string usage() const;
};

class CommandTable {
  public:
    void add(Command command);
    const Command* find(Language language, std::string_view name) const;
    const std::vector<Command>& all() const { return commands_; }

    // A script line split into words (the verb first): the command and its checked arguments.
    // Throws a CommandStop of code 2 naming what is wrong.
    std::pair<const Command*, CommandArgs> parse_script(const std::vector<std::string>& words) const;
    // A recording's event line: the verb, then its arguments split at single spaces, the last one
    // taking the rest of the line (key names and object paths hold spaces).
    std::pair<const Command*, CommandArgs> parse_recorded(std::string_view line) const;

    // The reference `--help-scenario` prints: every script verb, then every recording line.
    void print_reference(std::ostream& out) const;

  private:
    std::vector<Command> commands_;
};

// The table of this build.
const CommandTable& commands();

// The registrations, one file each.
void add_script_verbs(CommandTable& table);
void add_recorded_events(CommandTable& table);

}  // namespace app
