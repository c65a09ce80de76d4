#include "app/recording.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <iostream>
#include <nlohmann/json.hpp>

#include "engine/input/input_system.hpp"
#include "engine/ui/gui_journal.hpp"
#include "engine/ui/headless_gui.hpp"
#include "engine/ui/ui_pointers.hpp"
#include "platform/ui.hpp"

namespace app {

namespace {

constexpr std::string_view header_start = "turret-rally recording ";

std::string header_line(int format) { return fmt::format("{}{}", header_start, format); }

// The first word and the rest of the line after one space.
std::pair<std::string_view, std::string_view> split_word(std::string_view line) {
    auto space = line.find(' ');
    if (space == std::string_view::npos) return {line, {}};
    return {line.substr(0, space), line.substr(space + 1)};
}

template <class T>
bool parse_number(std::string_view text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc{} && ptr == end;
}

struct FingerEvent {
    eng::UiPointers::Id id = 0;
    eng::vec2 point{0, 0};
};

bool parse_float(std::string_view text, float& out) {
    double d = 0;
    if (!parse_number(text, d) || !std::isfinite(d) || std::fabs(d) > 1e30) return false;
    out = static_cast<float>(d);
    return true;
}

// "ID X Y" of a finger event, the point in layout pixels.
std::optional<FingerEvent> parse_finger(std::string_view text) {
    auto [id, point] = split_word(text);
    auto [x, y] = split_word(point);
    FingerEvent finger;
    if (!parse_number(id, finger.id) || finger.id == eng::UiPointers::mouse) return std::nullopt;
    if (!parse_float(x, finger.point.x) || !parse_float(y, finger.point.y)) return std::nullopt;
    return finger;
}

// Saved keys and strings as JSON strings; bytes that are not UTF-8 become U+FFFD.
std::string json_text(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

enum class LineRead { line, end, too_long };

// One line without its '\n'. A line longer than `limit` is not read on: a damaged file never
// makes the reader hold more than that.
LineRead read_line(std::istream& in, std::string& line, std::size_t limit) {
    line.clear();
    std::streambuf& buffer = *in.rdbuf();
    for (bool any = false;; any = true) {
        int c = buffer.sbumpc();
        if (c == std::char_traits<char>::eof()) return any ? LineRead::line : LineRead::end;
        if (c == '\n') return LineRead::line;
        if (line.size() == limit) return LineRead::too_long;
        line.push_back(static_cast<char>(c));
    }
}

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
        if (const int* i = std::get_if<int>(&entry.value))
            line = fmt::format("pref int {} {}", json_text(entry.key), *i);
        else
            line = fmt::format("pref string {} {}", json_text(entry.key), json_text(std::get<std::string>(entry.value)));
        // A reader refuses longer lines, so such a recording could never be replayed.
        if (line.size() > Recording::longest_line) {
            error = fmt::format("cannot record this run to {}: the saved value \"{}\" is longer than the {} MiB a "
                                "recording holds on a line",
                                file.string(), entry.key.substr(0, 200), Recording::longest_line >> 20);
            out.close();
            std::filesystem::remove(file, ec);
            return nullptr;
        }
        out << line << '\n';
    }
    out.flush();
    if (!out) {
        error = fmt::format("writing the recording to {} failed", file.string());
        return nullptr;
    }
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

void RunRecorder::note(std::string event) {
    if (!finished_) pending_.push_back(std::move(event));
}

void RunRecorder::note_in_frame(std::string event) {
    if (!finished_) in_frame_.push_back(std::move(event));
}

void RunRecorder::frame_begin() {
    if (finished_) return;
    write_frame();
    frame_events_ = std::move(pending_);
    pending_.clear();
    frame_seconds_ = world_.real_frame_seconds();
}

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
    auto copy = file_.parent_path() / fmt::format("run-{}-frame{}.txt", utc_stamp(), world_.frame_count());
    std::error_code ec;
    std::filesystem::copy_file(file_, copy, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec)
        std::cerr << fmt::format("recording not saved to {}: {}\n", copy.string(), ec.message());
    else
        std::cerr << fmt::format("recording saved: {}\n", copy.string());
}

void RunRecorder::finish() {
    if (finished_) return;
    write_frame();
    // Presses after the last frame still ran their handlers at once.
    for (const auto& e : pending_) out_ << e << '\n';
    pending_.clear();
    out_ << "end\n";
    out_.flush();
    finished_ = true;
    if (auto* input = world_.system<eng::InputSystem>()) input->set_journal(nullptr);
    eng::gui::set_click_journal(nullptr);
}

// ---------------- reading ----------------

std::optional<Recording> read_recording(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = fmt::format("{}: cannot be read", file.string());
        return std::nullopt;
    }
    Recording rec;
    Recording::Frame frame;
    std::string line;
    int number = 0;
    bool seeded = false;
    auto fail = [&](std::string why) {
        error = fmt::format("{}:{}: {}", file.string(), number, why);
        return std::nullopt;
    };
    for (;;) {
        LineRead read = read_line(in, line, Recording::longest_line);
        if (read == LineRead::end) break;
        ++number;
        if (read == LineRead::too_long)
            return fail(fmt::format("the line is longer than {} MiB", Recording::longest_line >> 20));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (number == 1) {
            std::string_view format = std::string_view(line).substr(0, header_start.size()) == header_start
                                          ? std::string_view(line).substr(header_start.size())
                                          : std::string_view();
            if (format.empty() || !parse_number(format, rec.format) || rec.format < 1)
                return fail(fmt::format("not a recording: it must begin with \"{}\"",
                                        header_line(Recording::current_format)));
            if (rec.format > Recording::current_format)
                return fail(fmt::format("a recording of format {}, from a later build: this one reads formats 1 to {}",
                                        rec.format, Recording::current_format));
            continue;
        }
        if (rec.complete) return fail("nothing may follow \"end\"");
        auto [verb, rest] = split_word(line);
        if (verb == "seed") {
            if (seeded || !frame.events.empty() || !rec.frames.empty() || !parse_number(rest, rec.seed))
                return fail("\"seed\" takes one whole number, once, before the first event");
            seeded = true;
        } else if (verb == "pref") {
            if (!rec.frames.empty() || !frame.events.empty()) return fail("saved values come before the first event");
            auto [kind, key_and_value] = split_word(rest);
            try {
                // The key is a JSON string; the value follows it after one space.
                std::size_t key_end = 0;
                std::string_view kv = key_and_value;
                if (kv.empty() || kv[0] != '"') return fail("a saved value's key is a JSON string");
                bool escaped = false;
                for (key_end = 1; key_end < kv.size(); ++key_end) {
                    if (escaped) escaped = false;
                    else if (kv[key_end] == '\\') escaped = true;
                    else if (kv[key_end] == '"') break;
                }
                if (key_end >= kv.size() || key_end + 2 > kv.size() || kv[key_end + 1] != ' ')
                    return fail("a saved value is: pref int|string \"key\" value");
                auto key_json = nlohmann::json::parse(kv.substr(0, key_end + 1));
                std::string_view value = kv.substr(key_end + 2);
                if (kind == "int") {
                    int v = 0;
                    if (!parse_number(value, v)) return fail("an int saved value is a 32-bit whole number");
                    rec.saved_game.push_back({key_json.get<std::string>(), v});
                } else if (kind == "string") {
                    auto v = nlohmann::json::parse(value);
                    if (!v.is_string()) return fail("a string saved value is a JSON string");
                    rec.saved_game.push_back({key_json.get<std::string>(), v.get<std::string>()});
                } else {
                    return fail("a saved value is \"pref int\" or \"pref string\"");
                }
            } catch (const std::exception&) {
                return fail("a saved value's key or value is not valid JSON");
            }
        } else if (verb == "step") {
            double seconds = 0;
            if (!parse_number(rest, seconds) || !std::isfinite(seconds) || seconds < 0 ||
                seconds > eng::World::max_frame_seconds)
                return fail(fmt::format("\"step\" takes a frame length from 0 to {:.4g} seconds",
                                        eng::World::max_frame_seconds));
            frame.seconds = seconds;
            rec.frames.push_back(std::move(frame));
            frame = {};
        } else if (verb == "end") {
            rec.complete = true;
            rec.after_last_frame = std::move(frame.events);
            frame = {};
        } else if (verb == "key-down" || verb == "key-up" || verb == "press") {
            if (!eng::InputSystem::is_known(rest)) return fail(fmt::format("unknown key \"{}\"", rest));
            frame.events.push_back({number, line});
        } else if (verb == "mouse") {
            auto [x, y] = split_word(rest);
            float dx = 0, dy = 0;
            if (!parse_float(x, dx) || !parse_float(y, dy)) return fail("\"mouse\" takes two numbers");
            frame.events.push_back({number, line});
        } else if (verb == "scroll") {
            float d = 0;
            if (!parse_float(rest, d)) return fail("\"scroll\" takes one number");
            frame.events.push_back({number, line});
        } else if (verb == "screen") {
            auto [w, h] = split_word(rest);
            int width = 0, height = 0;
            if (!parse_number(w, width) || !parse_number(h, height) || width <= 0 || height <= 0 ||
                width > 100000 || height > 100000)
                return fail("\"screen\" takes a width and a height in pixels");
            frame.events.push_back({number, line});
        } else if (verb == "slide") {
            auto [value, path] = split_word(rest);
            float v = 0;
            if (!parse_float(value, v) || path.empty()) return fail("\"slide\" takes a value and an object path");
            frame.events.push_back({number, line});
        } else if (verb == "axis") {
            auto [value, name] = split_word(rest);
            float v = 0;
            if (!parse_float(value, v) || v < -1 || v > 1 || name.empty())
                return fail("\"axis\" takes a value from -1 to 1 and a gamepad axis name");
            frame.events.push_back({number, line});
        } else if (verb == "finger-down" || verb == "finger-move" || verb == "finger-up") {
            if (!parse_finger(rest)) return fail(fmt::format("\"{}\" takes a finger number and a point X Y", verb));
            frame.events.push_back({number, line});
        } else if (verb == "click" || verb == "toggle" || verb == "gui") {
            if (rest.empty()) return fail(fmt::format("\"{}\" takes {}", verb, verb == "gui" ? "a caption" : "an object path"));
            frame.events.push_back({number, line});
        } else {
            return fail(fmt::format("unknown line \"{}\"", verb));
        }
    }
    if (number == 0) {
        error = fmt::format("{}: is empty, not a recording", file.string());
        return std::nullopt;
    }
    if (!seeded) {
        error = fmt::format("{}: has no \"seed\" line", file.string());
        return std::nullopt;
    }
    // A crashed run may end inside a frame; what was fed for that frame never ran.
    return rec;
}

// ---------------- replaying ----------------

std::shared_ptr<CausedPressFilter> CausedPressFilter::attach(eng::World& world, const Recording& recording) {
    if (recording.format >= 2) return nullptr;
    auto filter = std::make_shared<CausedPressFilter>();
    world.set_service<eng::InputJournal>(filter);
    return filter;
}

bool CausedPressFilter::skips(const std::string& event) {
    auto found = std::find(caused_.begin(), caused_.end(), event);
    if (found == caused_.end()) return false;
    caused_.erase(found);
    return true;
}

bool apply_recorded_event(eng::World& world, const std::string& event, std::string& error) {
    auto [verb, rest] = split_word(event);
    auto* input = world.system<eng::InputSystem>();
    auto need_input = [&] {
        if (!input) error = "the world has no input";
        return input != nullptr;
    };
    if (verb == "key-down") return need_input() && input->key_down(rest);
    if (verb == "key-up") return need_input() && input->key_up(rest);
    if (verb == "press") return need_input() && input->press(rest);
    if (verb == "mouse") {
        auto [x, y] = split_word(rest);
        float dx = 0, dy = 0;
        parse_float(x, dx);
        parse_float(y, dy);
        if (!need_input()) return false;
        input->mouse_move(dx, dy);
        return true;
    }
    if (verb == "scroll") {
        float d = 0;
        parse_float(rest, d);
        if (!need_input()) return false;
        input->scroll(d);
        return true;
    }
    if (verb == "screen") {
        auto [w, h] = split_word(rest);
        int width = 0, height = 0;
        parse_number(w, width);
        parse_number(h, height);
        if (!need_input()) return false;
        input->set_screen_size(width, height);
        // The window's GUI laid out its controls on that screen; the replay's lays them out alike.
        if (auto* gui = world.system<eng::HeadlessGui>()) gui->set_screen_size(width, height);
        return true;
    }
    if (verb == "axis") {
        auto [value, name] = split_word(rest);
        float v = 0;
        parse_float(value, v);
        if (!need_input()) return false;
        if (!input->set_gamepad_axis(name, v)) {
            error = fmt::format("unknown gamepad axis \"{}\"", name);
            return false;
        }
        return true;
    }
    if (verb == "finger-down" || verb == "finger-move" || verb == "finger-up") {
        auto finger = parse_finger(rest);
        if (!finger) {
            error = fmt::format("\"{}\" takes a finger number and a point X Y", verb);
            return false;
        }
        auto& pointers = eng::UiPointers::of(world);
        if (verb == "finger-down") pointers.down(world, finger->id, finger->point);
        else if (verb == "finger-move") pointers.move(world, finger->id, finger->point);
        else pointers.up(world, finger->id, finger->point);
        return true;
    }
    if (verb == "gui") {
        auto* gui = world.system<eng::HeadlessGui>();
        if (!gui) {
            error = "the world has no GUI to click";
            return false;
        }
        gui->click_next_pass(std::string(rest));
        return true;
    }
    std::string_view path = rest;
    float slide_value = 0;
    if (verb == "slide") {
        auto [value, p] = split_word(rest);
        parse_float(value, slide_value);
        path = p;
    }
    eng::GameObject* object = world.find_path(path);
    if (!object) {
        error = fmt::format("no object \"{}\" to press", path);
        return false;
    }
    bool pressed = false;
    if (verb == "click") {
        auto* button = object->get_component<eng::Button>();
        pressed = button && button->click();
    } else if (verb == "toggle") {
        auto* toggle = object->get_component<eng::Toggle>();
        pressed = toggle && toggle->toggle();
    } else if (verb == "slide") {
        auto* slider = object->get_component<eng::Slider>();
        pressed = slider && slider->slide(slide_value);
    }
    if (!pressed) error = fmt::format("\"{}\" cannot be pressed now", path);
    return pressed;
}

}  // namespace app
