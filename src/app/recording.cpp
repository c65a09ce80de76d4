/*
 * Writes a run to a text file as it is played, reads such a file back into frames of events, and
 * feeds single events to a world. RunRecorder sits in the world as a system and as its input
 * journal: frame_begin() takes over the events noted so far, and the next frame_begin() or
 * finish() writes them, closed by a step line. RecordingReader rebuilds the frames from those
 * lines, checking events against the command table, and apply_recorded_event() parses an event
 * again and runs it. Writer and reader share the header text, format number and line limit, so
 * their formats must change together.
 */
#include "app/recording.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <iostream>
#include <nlohmann/json.hpp>

#include "app/command_table.hpp"
#include "engine/input/input_system.hpp"
#include "engine/ui/gui_journal.hpp"

namespace app {

namespace {

// The trailing space belongs to the prefix: read_header() parses everything after it as the format
// number.
constexpr std::string_view header_start = "turret-rally recording ";

std::string header_line(int format) { return fmt::format("{}{}", header_start, format); }

// The first word and the rest of the line after one space.
std::pair<std::string_view, std::string_view> split_word(std::string_view line) {
    // Only the first space splits: "step 0.5" gives "step" and "0.5", "end" gives "end" and an
    // empty rest. Both views point into the caller's text and must not outlive it.
    auto space = line.find(' ');
    if (space == std::string_view::npos) return {line, {}};
    return {line.substr(0, space), line.substr(space + 1)};
}

// The whole text must be the number: an empty text, " 12" and "12x" all fail, though "12x" has
// already set `out` to 12. For a double, from_chars also accepts "inf" and "nan", which callers
// have to rule out themselves.
template <class T>
bool parse_number(std::string_view text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc{} && ptr == end;
}

// A JSON string, as a saved key or value is written; false for anything else.
bool parse_json_string(std::string_view text, std::string& out) {
    try {
        auto value = nlohmann::json::parse(text);
        if (!value.is_string()) return false;
        out = value.get<std::string>();
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

// Saved keys and strings as JSON strings; bytes that are not UTF-8 become U+FFFD.
std::string json_text(const std::string& text) {
    // Indent -1 keeps the dump on one line, and JSON escapes a line break inside the string, so a
    // saved value cannot split its pref line. With the default error handler, dump() would throw
    // on bytes that are not UTF-8.
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

enum class LineRead { line, end, too_long };

// One line without its '\n'. A line longer than `limit` is not read on: a damaged file never
// makes the reader hold more than that.
LineRead read_line(std::istream& in, std::string& line, std::size_t limit) {
    line.clear();
    // Reading the buffer directly leaves the stream's state flags alone, so callers must go by the
    // returned LineRead and not by testing `in`.
    std::streambuf& buffer = *in.rdbuf();
    for (bool any = false;; any = true) {
        int c = buffer.sbumpc();
        // `any` is true once a character has been read, so a last line without '\n' still counts
        // as a line.
        if (c == std::char_traits<char>::eof()) return any ? LineRead::line : LineRead::end;
        if (c == '\n') return LineRead::line;
        // Tested after the '\n' check, so a line of exactly `limit` characters passes: with a
        // limit of 3, "abc\n" is a line and "abcd" is too long.
        if (line.size() == limit) return LineRead::too_long;
        line.push_back(static_cast<char>(c));
    }
}

// The stamp goes into a file name, hence no colons. It takes 16 characters and the terminator,
// well within the buffer.
std::string utc_stamp() {
    auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

}  // namespace

// ---------------- recording ----------------

RunRecorder* RunRecorder::attach(eng::World& world, const std::filesystem::path& file, std::uint64_t seed,
                                 const std::vector<eng::StoreEntry>& saved_game, std::string& error) {
    // The result of creating the directories is not looked at: if that failed, opening the file
    // fails next and reports it.
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::trunc);
    if (!out) {
        error = fmt::format("cannot write the recording to {}", file.string());
        return nullptr;
    }
    out << header_line(Recording::current_format) << '\n' << "seed " << seed << '\n';
    for (const auto& entry : saved_game) {
        std::string line;
        // The else branch counts on a value being either int or string; std::get would throw for a
        // third kind, which would also need its own pref form in read_pref().
        if (const int* i = std::get_if<int>(&entry.value))
            line = fmt::format("pref int {} {}", json_text(entry.key), *i);
        else
            line = fmt::format("pref string {} {}", json_text(entry.key), json_text(std::get<std::string>(entry.value)));
        // A reader refuses longer lines, so such a recording could never be replayed.
        if (line.size() > Recording::longest_line) {
            // The key is cut to 200 bytes because it may itself be the oversized part. Shifting by
            // 20 turns bytes into MiB: 64u << 20 is shown as 64.
            error = fmt::format("cannot record this run to {}: the saved value \"{}\" is longer than the {} MiB a "
                                "recording holds on a line",
                                file.string(), entry.key.substr(0, 200), Recording::longest_line >> 20);
            out.close();
            std::filesystem::remove(file, ec);
            return nullptr;
        }
        out << line << '\n';
    }
    // Flushing now brings out a write error, such as a full disk, before the run starts.
    out.flush();
    if (!out) {
        error = fmt::format("writing the recording to {} failed", file.string());
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot be used. The recorder is hooked up
    // only from here on, after the last failure return, so a failed attach leaves no journal
    // pointing at it.
    auto recorder = std::unique_ptr<RunRecorder>(new RunRecorder(world, file, std::move(out)));
    RunRecorder& ref = world.add_system(std::move(recorder));
    // The world owns the recorder; the service entry only points at it.
    world.set_service<eng::InputJournal>(std::shared_ptr<eng::InputJournal>(std::shared_ptr<void>(), &ref));
    if (auto* input = world.system<eng::InputSystem>()) input->set_journal(&ref);
    eng::gui::set_click_journal(&ref);
    return &ref;
}

RunRecorder::RunRecorder(eng::World& world, std::filesystem::path file, std::ofstream out)
    : world_(world), file_(std::move(file)), out_(std::move(out)) {}

// The world destroys its systems, this one among them, when it goes: only the GUI's journal,
// which outlives worlds, is let go here.
RunRecorder::~RunRecorder() { eng::gui::set_click_journal(nullptr); }

// These events belong to the frame that has yet to begin; frame_begin() picks them up.
void RunRecorder::note(std::string event) {
    if (!finished_) pending_.push_back(std::move(event));
}

void RunRecorder::note_in_frame(std::string event) {
    if (!finished_) in_frame_.push_back(std::move(event));
}

// The previous frame has to be written first, because its events and length are overwritten right
// after. On the first call frame_seconds_ is empty and nothing is written. The moved-from vector
// is cleared since a move leaves its content unspecified.
void RunRecorder::frame_begin() {
    if (finished_) return;
    write_frame();
    frame_events_ = std::move(pending_);
    pending_.clear();
    frame_seconds_ = world_.real_frame_seconds();
}

// An empty frame_seconds_ means no frame is waiting, and the reset at the end keeps a frame from
// being written twice. Events taken inside the frame still go before its step line, as the reader
// gives a step the events above it. 17 significant digits bring the double back exactly.
void RunRecorder::write_frame() {
    if (!frame_seconds_) return;
    for (const auto& e : frame_events_) out_ << e << '\n';
    for (const auto& e : in_frame_) out_ << e << '\n';
    out_ << fmt::format("step {:.17g}", *frame_seconds_) << '\n';
    out_.flush();
    frame_events_.clear();
    in_frame_.clear();
    frame_seconds_.reset();
}

void RunRecorder::frame(float) {
    if (finished_) return;
    auto* input = world_.system<eng::InputSystem>();
    if (!input || !input->went_down("f12")) return;
    // A copy of the run up to the frame before this one, for a bug just seen.
    out_.flush();
    // The copy is placed beside the recording, and the frame number keeps apart copies made within
    // one second. The running frame is still in memory and "end" is not written yet, so the copy
    // reads like the file of a crashed run.
    auto copy = file_.parent_path() / fmt::format("run-{}-frame{}.txt", utc_stamp(), world_.frame_count());
    std::error_code ec;
    std::filesystem::copy_file(file_, copy, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec)
        std::cerr << fmt::format("recording not saved to {}: {}\n", copy.string(), ec.message());
    else
        std::cerr << fmt::format("recording saved: {}\n", copy.string());
}

// The destructor does not call this; without the call, the last frame and "end" stay out of the
// file. A second call does nothing.
void RunRecorder::finish() {
    if (finished_) return;
    write_frame();
    // Presses after the last frame still ran their handlers at once.
    for (const auto& e : pending_) out_ << e << '\n';
    pending_.clear();
    out_ << "end\n";
    out_.flush();
    // The world's InputJournal service still points at this recorder afterwards, so this flag is
    // what makes later notes and frames do nothing.
    finished_ = true;
    if (auto* input = world_.system<eng::InputSystem>()) input->set_journal(nullptr);
    eng::gui::set_click_journal(nullptr);
}

// ---------------- reading ----------------

namespace {

// Reads a recording line by line; each line's reader stops the file with a CommandStop naming
// what is wrong, and the caller adds the file and the line.
class RecordingReader {
public:
    // Good for one file: the fields carry over between calls and the result is moved out of rec_.
    std::optional<Recording> read(std::istream& in, const std::filesystem::path& file, std::string& error);

private:
    void read_line_of(const std::string& line);
    void read_header(std::string_view line);
    void read_seed(std::string_view rest);
    void read_pref(std::string_view rest);
    void read_step(std::string_view rest);

    Recording rec_;
    // Collects the events since the last step line, until read_step() or "end" takes them.
    Recording::Frame frame_;
    int number_ = 0;
    bool seeded_ = false;
};

std::optional<Recording> RecordingReader::read(std::istream& in, const std::filesystem::path& file, std::string& error) {
    std::string line;
    try {
        for (;;) {
            const LineRead read = read_line(in, line, Recording::longest_line);
            if (read == LineRead::end) break;
            // Counted before any check, so that an error names the line that caused it, starting
            // from 1.
            ++number_;
            if (read == LineRead::too_long)
                malformed(fmt::format("the line is longer than {} MiB", Recording::longest_line >> 20));
            // Lets a file with "\r\n" line ends read the same.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            read_line_of(line);
        }
    } catch (const CommandStop& stop) {
        error = fmt::format("{}:{}: {}", file.string(), number_, stop.message);
        return std::nullopt;
    }
    // These faults concern the whole file, so the message has no line number. A file with a header
    // but no seed is refused here, even if it has frames.
    if (number_ == 0) error = fmt::format("{}: is empty, not a recording", file.string());
    else if (!seeded_) error = fmt::format("{}: has no \"seed\" line", file.string());
    if (number_ == 0 || !seeded_) return std::nullopt;
    // A crashed run may end inside a frame; what was fed for that frame never ran.
    return std::move(rec_);
}

void RecordingReader::read_line_of(const std::string& line) {
    if (number_ == 1) return read_header(line);
    // Stands before the verbs are told apart, so that a second "end" is refused as well.
    if (rec_.complete) malformed("nothing may follow \"end\"");
    auto [verb, rest] = split_word(line);
    if (verb == "seed") return read_seed(rest);
    if (verb == "pref") return read_pref(rest);
    if (verb == "step") return read_step(rest);
    if (verb == "end") {
        rec_.complete = true;
        // With no step after them these events make no frame; they are kept apart, to be fed once
        // the last frame has run.
        rec_.after_last_frame = std::move(frame_.events);
        frame_ = {};
        return;
    }
    // Every other line is an event of the command table, checked now and fed at the replay.
    commands().parse_recorded(line);
    // The parsed form is dropped and the text kept, with its line number; apply_recorded_event()
    // parses it again.
    frame_.events.push_back({number_, line});
}

void RecordingReader::read_header(std::string_view line) {
    std::string_view format =
        line.substr(0, header_start.size()) == header_start ? line.substr(header_start.size()) : std::string_view();
    // Both limits matter: with current_format 2, "turret-rally recording 0" is refused here as no
    // recording, while 3 passes and gets the message about a later build below.
    if (format.empty() || !parse_number(format, rec_.format) || rec_.format < 1)
        malformed(fmt::format("not a recording: it must begin with \"{}\"", header_line(Recording::current_format)));
    if (rec_.format > Recording::current_format)
        malformed(fmt::format("a recording of format {}, from a later build: this one reads formats 1 to {}", rec_.format,
                              Recording::current_format));
}

// Pref lines may stand before the seed, but events and steps may not. The seed is unsigned, so a
// minus sign fails to parse.
void RecordingReader::read_seed(std::string_view rest) {
    if (seeded_ || !frame_.events.empty() || !rec_.frames.empty() || !parse_number(rest, rec_.seed))
        malformed("\"seed\" takes one whole number, once, before the first event");
    seeded_ = true;
}

// pref int|string "key" value: the key is a JSON string, the value follows it after one space.
void RecordingReader::read_pref(std::string_view rest) {
    if (!rec_.frames.empty() || !frame_.events.empty()) malformed("saved values come before the first event");
    auto [kind, kv] = split_word(rest);
    if (kv.empty() || kv[0] != '"') malformed("a saved value's key is a JSON string");
    // Finds the key's closing quote by hand, since a key may hold spaces and escaped quotes. For
    // "a\"b" 5 the quote at index 3 is skipped as escaped, key_end stops at 5, the space is at 6
    // and the value starts at 7.
    std::size_t key_end = 1;
    for (bool escaped = false; key_end < kv.size(); ++key_end) {
        if (escaped) escaped = false;
        else if (kv[key_end] == '\\') escaped = true;
        else if (kv[key_end] == '"') break;
    }
    // The size tests come first so that kv[key_end + 1] exists. Nothing after the space is allowed
    // by this test and gives an empty value, which the int and JSON parsers then refuse.
    if (key_end >= kv.size() || key_end + 2 > kv.size() || kv[key_end + 1] != ' ')
        malformed("a saved value is: pref int|string \"key\" value");
    if (kind != "int" && kind != "string") malformed("a saved value is \"pref int\" or \"pref string\"");
    const std::string_view value = kv.substr(key_end + 2);
    int number = 0;
    if (kind == "int" && !parse_number(value, number)) malformed("an int saved value is a 32-bit whole number");
    std::string key, text;
    if (!parse_json_string(kv.substr(0, key_end + 1), key)) malformed("a saved value's key or value is not valid JSON");
    if (kind == "int") return rec_.saved_game.push_back({std::move(key), number});
    if (!parse_json_string(value, text)) {
        // Separates valid JSON of the wrong type, such as 5, from text that is not JSON at all,
        // only to choose the message.
        const bool json = nlohmann::json::accept(value);
        malformed(json ? "a string saved value is a JSON string" : "a saved value's key or value is not valid JSON");
    }
    rec_.saved_game.push_back({std::move(key), std::move(text)});
}

void RecordingReader::read_step(std::string_view rest) {
    double seconds = 0;
    // isfinite() is needed beside the range test because both comparisons are false for "nan". The
    // bounds themselves, 0 and max_frame_seconds, are accepted.
    if (!parse_number(rest, seconds) || !std::isfinite(seconds) || seconds < 0 || seconds > eng::World::max_frame_seconds)
        malformed(fmt::format("\"step\" takes a frame length from 0 to {:.4g} seconds", eng::World::max_frame_seconds));
    frame_.seconds = seconds;
    rec_.frames.push_back(std::move(frame_));
    frame_ = {};
}

}  // namespace

std::optional<Recording> read_recording(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = fmt::format("{}: cannot be read", file.string());
        return std::nullopt;
    }
    return RecordingReader().read(in, file, error);
}

// ---------------- replaying ----------------

std::shared_ptr<CausedPressFilter> CausedPressFilter::attach(eng::World& world, const Recording& recording) {
    // Callers must expect null for format 2 and later. Otherwise the filter becomes the world's
    // journal and the caller gets a share in it, to query while feeding events.
    if (recording.format >= 2) return nullptr;
    auto filter = std::make_shared<CausedPressFilter>();
    world.set_service<eng::InputJournal>(filter);
    return filter;
}

// Compares the whole event line and uses up one match, so two presses by the game skip two equal
// clicks and a third is fed. Ask before applying the event, since a true result means it must not
// be run.
bool CausedPressFilter::skips(const std::string& event) {
    auto found = std::find(caused_.begin(), caused_.end(), event);
    if (found == caused_.end()) return false;
    caused_.erase(found);
    return true;
}

// Only a CommandStop becomes a false result; any other exception passes through to the caller.
// `error` is left untouched on success.
bool apply_recorded_event(eng::World& world, const std::string& event, std::string& error) {
    // A replay feeds no script input and steps the frames itself.
    static const ScriptInput no_script_input;
    CommandContext context{world, no_script_input, nullptr, 0};
    try {
        auto [command, args] = commands().parse_recorded(event);
        command->run(context, args);
        return true;
    } catch (const CommandStop& stop) {
        error = stop.message;
        return false;
    }
}

}  // namespace app
