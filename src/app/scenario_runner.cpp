#include "app/scenario_runner.hpp"

#include <optional>
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

#include "engine/ads/local_ads.hpp"
#include "engine/data/json_reader.hpp"
#include "engine/ui/headless_gui.hpp"
#include "engine/ui/ui_pointers.hpp"
#include "platform/audio.hpp"
#include "platform/log.hpp"
#include "platform/store.hpp"
#include "platform/ui.hpp"

namespace app {

namespace {

// Stops a script: code 1 for an expectation that failed, 2 for a line that cannot run.
struct ScriptStop {
    int code;
    std::string message;
};

[[noreturn]] void malformed(std::string message) { throw ScriptStop{2, std::move(message)}; }
[[noreturn]] void failed(std::string message) { throw ScriptStop{1, std::move(message)}; }

double parse_number(const std::string& word, const char* what) {
    double value = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(value))
        malformed(fmt::format("{} must be a number, got \"{}\"", what, word));
    return value;
}

// A run never needs more than an hour of game time per line; anything longer is a typo
// ("wait 1e13") that would otherwise overflow the frame count or hang the run.
constexpr double max_wait_seconds = 3600;

// A VALUE of expect-field/expect-dump: JSON, or a bare word taken as a string. JSON that is
// refused (a number past the double range, deeper than the reader's limit) is a malformed line.
nlohmann::json expected_value(const std::string& word) {
    nlohmann::json value;
    std::string error;
    bool syntax_only = true;
    if (eng::data::parse_json(word, value, error, &syntax_only)) return value;
    if (!syntax_only) malformed(fmt::format("VALUE cannot be used: {}", error));
    return word;
}

long long parse_integer(const std::string& word, const char* what) {
    long long value = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size())
        malformed(fmt::format("{} must be an integer, got \"{}\"", what, word));
    return value;
}

int parse_int32(const std::string& word, const char* what) {
    long long v = parse_integer(word, what);
    if (v < INT32_MIN || v > INT32_MAX) malformed(fmt::format("{} is out of the 32-bit range: {}", what, word));
    return static_cast<int>(v);
}

bool parse_bool(const std::string& word) {
    if (word == "true") return true;
    if (word == "false") return false;
    malformed(fmt::format("expected true or false, got \"{}\"", word));
}

std::string yes_no_active(const eng::GameObject& o) {
    return o.active_in_hierarchy() ? "active" : (o.active_self() ? "inactive in its hierarchy" : "inactive");
}

bool json_matches(const nlohmann::json& expected, const nlohmann::json& found) {
    if (expected.is_number() && found.is_number())
        return std::abs(expected.get<double>() - found.get<double>()) <=
               1e-4 * std::max(1.0, std::abs(expected.get<double>()));
    if (expected.is_array() && found.is_array()) {
        if (expected.size() != found.size()) return false;
        for (std::size_t i = 0; i < expected.size(); ++i)
            if (!json_matches(expected[i], found[i])) return false;
        return true;
    }
    return expected == found;
}

class Script {
public:
    Script(eng::World& world, const ScriptInput& input, long long max_frames, std::function<void(long long)> step)
        : world_(world), input_(input), max_frames_(max_frames), step_(std::move(step)) {}

    void run(const std::vector<std::string>& w) {
        const std::string& verb = w[0];
        auto need = [&](std::size_t min_args, std::size_t max_args, const char* usage) {
            if (w.size() - 1 < min_args || w.size() - 1 > max_args) malformed(fmt::format("usage: {}", usage));
        };
        if (verb == "wait") {
            need(1, 1, "wait SECONDS");
            double s = parse_number(w[1], "SECONDS");
            if (s < 0) malformed("SECONDS must not be negative");
            if (s > max_wait_seconds) malformed(fmt::format("SECONDS must be at most {} (one hour)", max_wait_seconds));
            step_(-std::llround(s * 1e6));  // negative: microseconds of real time
        } else if (verb == "frames") {
            need(1, 1, "frames N");
            long long n = parse_integer(w[1], "N");
            if (n < 0) malformed("N must not be negative");
            if (n > max_frames_) malformed(fmt::format("N must be at most {} (one hour of frames)", max_frames_));
            step_(n);
        } else if (verb == "click") {
            need(1, 1, "click PATH");
            auto& button = widget<eng::Button>(w[1], "Button");
            if (!button.clickable()) failed(fmt::format("expected {} to be clickable, found it {}", w[1], why_not(button, button.interactable)));
            button.click();
        } else if (verb == "toggle") {
            need(1, 1, "toggle PATH");
            auto& toggle = widget<eng::Toggle>(w[1], "Toggle");
            if (!toggle.clickable()) failed(fmt::format("expected {} to be clickable, found it {}", w[1], why_not(toggle, toggle.interactable)));
            toggle.toggle();
        } else if (verb == "slide") {
            need(2, 2, "slide PATH VALUE");
            auto& slider = widget<eng::Slider>(w[1], "Slider");
            float v = static_cast<float>(parse_number(w[2], "VALUE"));
            if (!slider.clickable()) failed(fmt::format("expected {} to be clickable, found it {}", w[1], why_not(slider, slider.interactable)));
            slider.slide(v);
        } else if (verb == "finger-down" || verb == "finger-move" || verb == "finger-up") {
            finger(verb, w);
        } else if (verb == "gui") {
            need(1, 1, "gui CAPTION");
            gui_click(w[1]);
        } else if (verb == "key" || verb == "hold" || verb == "release") {
            need(1, 1, "key|hold|release NAME");
            if (!input_.key) malformed(verb + ": this build has no input feed");
            if (verb == "release") {
                input_.key(w[1], false);
            } else {
                input_.key(w[1], true);
                if (verb == "key") {
                    step_(1);
                    input_.key(w[1], false);
                }
            }
        } else if (verb == "mouse") {
            need(2, 2, "mouse DX DY");
            float dx = static_cast<float>(parse_number(w[1], "DX")), dy = static_cast<float>(parse_number(w[2], "DY"));
            if (!input_.mouse) malformed("mouse: this build has no input feed");
            input_.mouse(dx, dy);
        } else if (verb == "scroll") {
            need(1, 1, "scroll D");
            float d = static_cast<float>(parse_number(w[1], "D"));
            if (!input_.scroll) malformed("scroll: this build has no input feed");
            input_.scroll(d);
        } else if (verb == "teleport") {
            need(4, 4, "teleport PATH X Y Z");
            eng::vec3 p{parse_number(w[2], "X"), parse_number(w[3], "Y"), parse_number(w[4], "Z")};
            object(w[1]).transform().set_position(p);
        } else if (verb == "call") {
            need(3, 4, "call PATH TYPE OPERATION [ARG]");
            call(w);
        } else if (verb == "set-int") {
            need(2, 2, "set-int KEY N");
            world_.store().set_int(w[1], parse_int32(w[2], "N"));
        } else if (verb == "set-string") {
            need(2, 2, "set-string KEY TEXT");
            world_.store().set_string(w[1], w[2]);
        } else if (verb == "expect-int") {
            need(2, 2, "expect-int KEY N");
            int want = parse_int32(w[2], "N");
            bool has = world_.store().has_key(w[1]);
            int got = world_.store().get_int(w[1]);
            if (got != want) failed(fmt::format("expected \"{}\" = {}, found {}{}", w[1], want, got, has ? "" : " (no such key)"));
        } else if (verb == "expect-string") {
            need(2, 2, "expect-string KEY TEXT");
            auto got = world_.store().get_string(w[1]);
            if (got != w[2]) failed(fmt::format("expected \"{}\" = \"{}\", found \"{}\"", w[1], w[2], got));
        } else if (verb == "expect-scene") {
            need(1, 1, "expect-scene NAME");
            if (world_.scene_name() != w[1])
                failed(fmt::format("expected scene \"{}\", found \"{}\"", w[1], world_.scene_name()));
        } else if (verb == "expect-active") {
            need(2, 2, "expect-active PATH true|false");
            bool want = parse_bool(w[2]);
            auto& o = object(w[1]);
            if (o.active_in_hierarchy() != want)
                failed(fmt::format("expected {} to be {}, found it {}", w[1], want ? "active" : "inactive", yes_no_active(o)));
        } else if (verb == "expect-tag") {
            need(2, 2, "expect-tag PATH TAG");
            auto& o = object(w[1]);
            if (o.tag() != w[2]) failed(fmt::format("expected {} to be tagged {}, found {}", w[1], w[2], o.tag()));
        } else if (verb == "expect-playing") {
            need(2, 2, "expect-playing PATH true|false");
            bool want = parse_bool(w[2]);
            auto& source = widget<eng::AudioSource>(w[1], "AudioSource");
            if (source.is_playing() != want)
                failed(fmt::format("expected the sound of {} {}, found it {}", w[1], want ? "playing" : "silent",
                                   source.is_playing() ? "playing" : "silent"));
        } else if (verb == "expect-text") {
            need(2, 2, "expect-text PATH TEXT");
            auto& text = widget<eng::Text>(w[1], "Text");
            if (text.text != w[2]) failed(fmt::format("expected {} to show \"{}\", found \"{}\"", w[1], w[2], text.text));
        } else if (verb == "expect-time-scale") {
            need(1, 1, "expect-time-scale X");
            double want = parse_number(w[1], "X");
            if (std::abs(world_.time_scale() - want) > 1e-4)
                failed(fmt::format("expected time scale {}, found {}", want, world_.time_scale()));
        } else if (verb == "expect-log" || verb == "expect-no-log") {
            if (verb == "expect-log")
                need(1, 2, "expect-log TEXT [N]");
            else
                need(1, 1, "expect-no-log TEXT");
            long long want = w.size() == 3 ? parse_integer(w[2], "N") : -1;
            if (w.size() == 3 && want < 0) malformed("N must not be negative");
            std::size_t hits = 0;
            std::string first;
            // What the run said about its machine counts too: a scenario reads the whole log.
            auto lines = eng::Log::lines();
            for (auto& line : eng::Log::machine_lines()) lines.push_back(line);
            for (auto& line : lines)
                if (line.text.find(w[1]) != std::string::npos && hits++ == 0) first = line.text;
            if (verb == "expect-log" && want < 0 && hits == 0)
                failed(fmt::format("expected a log line containing \"{}\", found none", w[1]));
            if (want >= 0 && static_cast<long long>(hits) != want)
                failed(fmt::format("expected {} log lines containing \"{}\", found {}", want, w[1], hits));
            if (verb == "expect-no-log" && hits > 0)
                failed(fmt::format("expected no log line containing \"{}\", found {} (first: \"{}\")", w[1], hits, first));
        } else if (verb == "expect-count") {
            need(2, 2, "expect-count TAG N");
            long long want = parse_integer(w[2], "N");
            if (want < 0) malformed("N must not be negative");
            auto got = world_.find_all_with_tag(w[1]).size();
            if (static_cast<long long>(got) != want)
                failed(fmt::format("expected {} active objects tagged \"{}\", found {}", want, w[1], got));
        } else if (verb == "expect-field") {
            need(4, 4, "expect-field PATH TYPE FIELD VALUE");
            expect_field(w);
        } else if (verb == "load-scene") {
            need(1, 1, "load-scene NAME");
            load_scene(w[1]);
        } else if (verb == "ad-ready") {
            need(2, 2, "ad-ready PLACEMENT true|false");
            bool ready = parse_bool(w[2]);
            ad_ledger("ad-ready").set_placement_ready(w[1], ready);
        } else if (verb == "expect-ads-shown") {
            need(1, 1, "expect-ads-shown AD,AD,...");
            expect_ads_shown(w[1]);
        } else if (verb == "expect-analytics") {
            need(1, 1, "expect-analytics NAME");
            expect_analytics(w[1]);
        } else if (verb == "expect-dump") {
            need(2, 2, "expect-dump POINTER VALUE");
            expect_dump(w[1], w[2]);
        } else if (verb == "expect-dump-between") {
            need(3, 3, "expect-dump-between POINTER LOW HIGH");
            expect_dump_between(w[1], parse_number(w[2], "LOW"), parse_number(w[3], "HIGH"));
        } else if (verb == "expect-position") {
            need(7, 7, "expect-position PATH MIN_X MIN_Y MIN_Z MAX_X MAX_Y MAX_Z");
            auto coordinate = [&](int i, const char* what) { return static_cast<float>(parse_number(w[i], what)); };
            const eng::vec3 low{coordinate(2, "MIN_X"), coordinate(3, "MIN_Y"), coordinate(4, "MIN_Z")};
            const eng::vec3 high{coordinate(5, "MAX_X"), coordinate(6, "MAX_Y"), coordinate(7, "MAX_Z")};
            expect_position(object(w[1]), w[1], low, high);
        } else if (verb == "dump") {
            need(1, 1, "dump FILE");
            std::ofstream out(w[1]);
            out << world_.dump_state().dump(2) << '\n';
            if (!out) malformed(fmt::format("cannot write the state dump to {}", w[1]));
        } else {
            malformed(fmt::format("unknown verb \"{}\"", verb));
        }
    }

private:
    eng::GameObject& object(const std::string& path) {
        eng::GameObject* o = world_.find_path(path);
        if (!o) malformed(fmt::format("no object at path \"{}\"", path));
        return *o;
    }

    template <class W>
    W& widget(const std::string& path, const char* type) {
        auto& o = object(path);
        auto* w = o.get_component<W>();
        if (!w) malformed(fmt::format("{} has no {} component", path, type));
        return *w;
    }

    static std::string why_not(const eng::Component& c, bool interactable) {
        std::vector<std::string> reasons;
        if (!c.game_object().active_in_hierarchy()) reasons.push_back(yes_no_active(c.game_object()));
        if (!c.enabled()) reasons.push_back("disabled");
        if (!interactable) reasons.push_back("not interactable");
        if (eng::behind_modal(c)) reasons.push_back("behind the modal panel " + eng::topmost_modal(c.world())->game_object().path());
        std::string out;
        for (auto& r : reasons) out += (out.empty() ? "" : ", ") + r;
        return out;
    }

    eng::Component& component(const std::string& path, const std::string& type) {
        auto& o = object(path);
        for (auto& c : o.components())
            if (!c->destroyed() && c->type().is_a(type)) return *c;
        malformed(fmt::format("{} has no {} component", path, type));
    }

    // finger-down ID X Y, finger-move ID X Y, finger-up ID [X Y]: points in layout pixels.
    void finger(const std::string& verb, const std::vector<std::string>& w) {
        const bool up = verb == "finger-up";
        const std::string usage = verb + (up ? " ID [X Y]" : " ID X Y");
        if (w.size() != 4 && !(up && w.size() == 2)) malformed("usage: " + usage);
        long long id = parse_integer(w[1], "ID");
        if (id < 0 || id > INT32_MAX) malformed(fmt::format("ID must be a finger number from 0 to {}, got {}", INT32_MAX, w[1]));
        auto& pointers = eng::UiPointers::of(world_);
        const bool down = pointers.is_down(id);
        if (verb == "finger-down" && down) malformed(fmt::format("{}: finger {} is down already", verb, id));
        if (verb != "finger-down" && !down) malformed(fmt::format("{}: finger {} is not down", verb, id));
        eng::vec2 point = pointers.point_of(id).value_or(eng::vec2{0, 0});
        if (w.size() == 4) {
            point = {static_cast<float>(parse_number(w[2], "X")), static_cast<float>(parse_number(w[3], "Y"))};
            if (!std::isfinite(point.x) || !std::isfinite(point.y) || std::fabs(point.x) > 1e6f || std::fabs(point.y) > 1e6f)
                malformed("X and Y must be layout pixels within a million of the screen");
        }
        if (verb == "finger-down") pointers.down(world_, id, point);
        else if (verb == "finger-move") pointers.move(world_, id, point);
        else pointers.up(world_, id, point);
    }

    void gui_click(const std::string& caption) {
        auto* gui = world_.system<eng::HeadlessGui>();
        if (!gui) malformed("gui: this run has no headless GUI");
        gui->clear_finished_clicks();
        gui->click_next_pass(caption);
        step_(1);
        for (auto& click : gui->finished_clicks())
            if (click.caption == caption && !click.done) {
                std::string seen;
                for (auto& c : click.captions_seen) seen += (seen.empty() ? "\"" : ", \"") + c + "\"";
                failed(fmt::format("expected a GUI button \"{}\", found {}", caption, seen.empty() ? "no buttons" : seen));
            }
    }

    void call(const std::vector<std::string>& w) {
        auto& c = component(w[1], w[2]);
        const eng::OperationInfo* op = c.type().find_operation(w[3]);
        if (!op) malformed(fmt::format("{} has no operation \"{}\"", c.type_name(), w[3]));
        eng::OpArg arg;
        bool has_arg = w.size() == 5;
        if ((op->arg == eng::ArgKind::none) == has_arg)
            malformed(fmt::format("{}.{} takes {}", c.type_name(), op->name,
                                  op->arg == eng::ArgKind::none ? std::string("no argument")
                                                                : "an argument: " + std::string(eng::to_string(op->arg))));
        switch (op->arg) {
            case eng::ArgKind::none: break;
            case eng::ArgKind::integer: arg = parse_int32(w[4], "ARG"); break;
            case eng::ArgKind::number: arg = static_cast<float>(parse_number(w[4], "ARG")); break;
            case eng::ArgKind::string: arg = w[4]; break;
            case eng::ArgKind::object: arg = eng::ObjectRef(&object(w[4])); break;
        }
        try {
            op->call(c, arg);
        } catch (const std::exception& e) {
            eng::Log::error(fmt::format("exception in {}.{} on \"{}\": {}", c.type_name(), op->name, w[1], e.what()));
        }
    }

    void expect_field(const std::vector<std::string>& w) {
        auto& c = component(w[1], w[2]);
        const eng::FieldInfo* field = c.type().find_field(w[3]);
        if (!field) malformed(fmt::format("{} has no field \"{}\"", c.type_name(), w[3]));
        nlohmann::json found = field->dump(c);
        nlohmann::json want = expected_value(w[4]);
        if (!json_matches(want, found))
            failed(fmt::format("expected {}.{} of {} = {}, found {}", c.type_name(), w[3], w[1], want.dump(), found.dump()));
    }

    // The request takes effect at the start of the next frame, so one frame runs here and the
    // line fails to run unless that frame opened the scene.
    void load_scene(const std::string& name) {
        if (!world_.load_scene(name)) malformed(fmt::format("scene \"{}\" cannot be loaded (see the log)", name));
        step_(1);
        if (world_.scene_name() != name)
            malformed(fmt::format("scene \"{}\" did not open, \"{}\" is still active (see the log)", name, world_.scene_name()));
    }

    eng::ads::AdLedger& ad_ledger(const char* verb) {
        auto* ads = world_.system<eng::ads::LocalAdsSystem>();
        if (!ads) malformed(fmt::format("{}: this run has no local ad networks", verb));
        return ads->ledger();
    }

    // Each ad is named by its format ("interstitial", "rewarded_video"), a placement ad by its
    // placement name, so a rotation reads "interstitial,interstitial,video".
    void expect_ads_shown(const std::string& list) {
        std::vector<std::string> want;
        for (std::size_t from = 0; !list.empty();) {
            std::size_t comma = list.find(',', from);
            want.push_back(list.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
        std::vector<std::string> got;
        for (auto& ad : ad_ledger("expect-ads-shown").shown())
            got.push_back(ad.format == "placement" ? ad.target : ad.format);
        auto joined = [](const std::vector<std::string>& names) {
            std::string out;
            for (auto& n : names) out += (out.empty() ? "" : ",") + n;
            return out.empty() ? std::string("none") : out;
        };
        if (got != want) failed(fmt::format("expected ads shown {}, found {}", joined(want), joined(got)));
    }

    void expect_analytics(const std::string& name) {
        auto file = world_.data_dir() / "analytics.jsonl";
        std::ifstream in(file, std::ios::binary);
        std::string line;
        std::vector<std::string> names;
        while (std::getline(in, line)) {
            nlohmann::json event;
            std::string error;
            if (!eng::data::parse_json(line, event, error)) continue;
            if (event.is_object() && event.contains("name") && event["name"].is_string())
                names.push_back(event["name"].get<std::string>());
        }
        if (std::find(names.begin(), names.end(), name) != names.end()) return;
        std::string seen;
        for (auto& n : names) seen += (seen.empty() ? "\"" : ", \"") + n + "\"";
        failed(fmt::format("expected an analytics event \"{}\" in {}, found {}", name, file.filename().string(),
                           seen.empty() ? "no events" : seen));
    }

    // The value at the pointer in a fresh state dump; none where the pointer leads nowhere.
    std::optional<nlohmann::json> dumped(const std::string& pointer) {
        nlohmann::json::json_pointer where;
        try {
            where = nlohmann::json::json_pointer(pointer);
        } catch (const nlohmann::json::exception&) {
            malformed(fmt::format("POINTER must be a JSON pointer such as /audio/sources/0/volume, got \"{}\"", pointer));
        }
        nlohmann::json state = world_.dump_state();
        try {
            if (state.contains(where)) return std::move(state.at(where));
        } catch (const nlohmann::json::exception&) {
            // An array index past what an index can hold ("/objects/18446744073709551616").
            malformed(fmt::format("POINTER holds an array index no array can have: \"{}\"", pointer));
        }
        return std::nullopt;
    }

    void expect_dump(const std::string& pointer, const std::string& value) {
        nlohmann::json want = expected_value(value);
        const auto found = dumped(pointer);
        if (!found) failed(fmt::format("expected {} = {} in the state dump, found nothing there", pointer, want.dump()));
        if (!json_matches(want, *found))
            failed(fmt::format("expected {} = {} in the state dump, found {}", pointer, want.dump(), found->dump()));
    }

    // For values a run reaches but does not pin down, such as a pitch that follows a car's speed.
    void expect_dump_between(const std::string& pointer, double low, double high) {
        if (low > high) malformed(fmt::format("LOW {} is above HIGH {}", low, high));
        const auto found = dumped(pointer);
        if (!found) failed(fmt::format("expected {} between {} and {} in the state dump, found nothing there", pointer, low, high));
        if (!found->is_number() || found->get<double>() < low || found->get<double>() > high)
            failed(fmt::format("expected {} between {} and {} in the state dump, found {}", pointer, low, high, found->dump()));
    }

    void expect_position(eng::GameObject& o, const std::string& path, eng::vec3 low, eng::vec3 high) {
        for (int axis = 0; axis < 3; ++axis)
            if (low[axis] > high[axis]) malformed(fmt::format("MIN {} is above MAX {}", low[axis], high[axis]));
        const eng::vec3 p = o.transform().position();
        for (int axis = 0; axis < 3; ++axis)
            if (!(p[axis] >= low[axis] && p[axis] <= high[axis]))
                failed(fmt::format("expected \"{}\" within ({}, {}, {})..({}, {}, {}), found it at ({:.2f}, {:.2f}, {:.2f})", path,
                                   low.x, low.y, low.z, high.x, high.y, high.z, p.x, p.y, p.z));
    }

    eng::World& world_;
    const ScriptInput& input_;
    long long max_frames_;
    std::function<void(long long)> step_;
};

}  // namespace

ScenarioRunner::ScenarioRunner(eng::World& world, int fps, ScriptInput input)
    : world_(world), fps_(fps), input_(std::move(input)) {}

void ScenarioRunner::step_frames(long long frames) {
    for (long long i = 0; i < frames; ++i) {
        if (frame_step_) frame_step_(1.0 / fps_);
        else world_.step(1.0 / fps_);
    }
}

bool ScenarioRunner::split_line(const std::string& line, std::vector<std::string>& words, std::string& problem) {
    words.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        char ch = line[i];
        if (ch == ' ' || ch == '\t' || ch == '\r') {
            ++i;
            continue;
        }
        if (ch == '#') break;
        std::string word;
        if (ch == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                    word += line[i + 1];
                    i += 2;
                } else if (line[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                } else {
                    word += line[i++];
                }
            }
            if (!closed) {
                problem = "unterminated double quote";
                return false;
            }
            if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                problem = "a closing double quote must end its word";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
        }
        words.push_back(std::move(word));
    }
    return true;
}

int ScenarioRunner::run_file(const std::filesystem::path& script, std::ostream& out) {
    std::ifstream in(script, std::ios::binary);
    if (!in) {
        out << script.string() << ": cannot be read\n";
        return 2;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return run_text(script.string(), text.str(), out);
}

int ScenarioRunner::run_text(const std::string& shown_name, const std::string& text, std::ostream& out) {
    // Wait lengths arrive as microseconds of real time, so that 3.5 s at 60 fps is 210 frames.
    Script script(world_, input_, static_cast<long long>(max_wait_seconds) * fps_, [this](long long n) {
        if (n < 0) n = std::llround(static_cast<double>(-n) * 1e-6 * fps_);
        step_frames(n);
    });
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    std::vector<std::string> words;
    while (std::getline(lines, line)) {
        ++number;
        std::string problem;
        if (!split_line(line, words, problem)) {
            out << fmt::format("{}:{}: {}: {}\n", shown_name, number, problem, line);
            return 2;
        }
        if (words.empty()) continue;
        try {
            script.run(words);
        } catch (const ScriptStop& stop) {
            if (stop.code == 2)
                out << fmt::format("{}:{}: {}: {}\n", shown_name, number, stop.message, line);
            else
                out << fmt::format("{}:{}: {}\n", shown_name, number, stop.message);
            return stop.code;
        } catch (const std::exception& e) {
            // Whatever else a line trips over, it stops the script here, naming the line.
            out << fmt::format("{}:{}: the line cannot run: {}: {}\n", shown_name, number, e.what(), line);
            return 2;
        }
    }
    return 0;
}

}  // namespace app
