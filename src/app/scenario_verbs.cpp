// The verbs of scenario scripts: each registered with its arguments, help text and function.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/command_table.hpp"
#include "engine/ads/local_ads.hpp"
#include "engine/data/json_reader.hpp"
#include "engine/shell/shell_system.hpp"
#include "engine/ui/headless_gui.hpp"
#include "engine/ui/ui_pointers.hpp"
#include "platform/audio.hpp"
#include "platform/log.hpp"
#include "platform/store.hpp"
#include "platform/ui.hpp"

namespace app {

namespace {

using Args = CommandArgs;
using Ctx = CommandContext;

// The last member says whether a line may leave the word out: false here, true in optional()
// below. A verb's function can read a required argument straight away, but has to ask has() before
// it reads an optional one.
ArgSpec arg(std::string name, ArgKind kind) {
    return {std::move(name), kind, false};
}
ArgSpec optional(std::string name, ArgKind kind) {
    return {std::move(name), kind, true};
}
// Shared by the verbs that name an object. It is built during this unit's static initialisation,
// so add_script_verbs has to run after that, or the verbs would copy an unbuilt spec.
const ArgSpec path_arg = arg("PATH", ArgKind::path);

// Single route into the table for the verbs below. The order of `args` is a contract with `run`,
// which reads them by index: moving a spec means changing the matching a.text(1) or a.real(1).
// `beyond_input` is false unless given; load-scene, teleport, call, set-int, set-string and
// ad-ready pass true.
void add(CommandTable& table, std::string name, std::vector<ArgSpec> args, std::string help,
         CommandFunction run, bool beyond_input = false) {
    table.add({.language = Language::script,
               .name = std::move(name),
               .args = std::move(args),
               .help = std::move(help),
               .run = std::move(run),
               .beyond_input = beyond_input,
               .takes = {}});
}

// ---------------- what the verbs look up ----------------

eng::GameObject& object(Ctx& ctx, const std::string& path) {
    // An unknown path is a line that cannot run (exit code 2), not a failed expectation (exit code
    // 1). malformed does not return, so the dereference below is reached only with an object in
    // hand.
    eng::GameObject* o = ctx.world.find_path(path);
    if (!o) malformed(fmt::format("no object at path \"{}\"", path));
    return *o;
}

// Finds a component by its C++ type. `type` serves the message alone and nothing ties it to W, so
// each caller has to keep the two in step.
template <class W>
W& widget(Ctx& ctx, const std::string& path, const char* type) {
    auto* w = object(ctx, path).get_component<W>();
    if (!w) malformed(fmt::format("{} has no {} component", path, type));
    return *w;
}

// Finds a component by a type name known only at run time, as the script wrote it. The first match
// in the object's own order wins, so a second component of the same type cannot be reached.
// Destroyed components can still be in the list and are passed over, so that no verb acts on one.
eng::Component& component(Ctx& ctx, const std::string& path, const std::string& type) {
    auto& o = object(ctx, path);
    for (auto& c : o.components())
        if (!c->destroyed() && c->type().is_a(type)) return *c;
    malformed(fmt::format("{} has no {} component", path, type));
}

// Tells apart the two ways of being inactive: an object that is on itself but has an inactive
// ancestor reads "inactive in its hierarchy", one that is switched off itself reads plain
// "inactive". That tells a script's reader which object to look at.
std::string yes_no_active(const eng::GameObject& o) {
    return o.active_in_hierarchy() ? "active" : (o.active_self() ? "inactive in its hierarchy" : "inactive");
}

// Puts `quote` on both sides of each name and ", " between names: Play and Quit with a double
// quote give "Play", "Quit". With no names the result is `none`, so a message still ends in words
// such as "no buttons".
std::string joined(const std::vector<std::string>& names, const char* quote, const char* none) {
    std::string out;
    for (auto& n : names) out += (out.empty() ? "" : ", ") + (quote + n + quote);
    return out.empty() ? std::string(none) : out;
}

// Why a player could not press the widget now.
std::string why_not(const eng::Component& c, bool interactable) {
    // Gathers each reason that applies instead of stopping at the first, so a disabled button
    // under an inactive parent reports both in one run.
    std::vector<std::string> reasons;
    if (!c.game_object().active_in_hierarchy()) reasons.push_back(yes_no_active(c.game_object()));
    if (!c.enabled()) reasons.push_back("disabled");
    if (!interactable) reasons.push_back("not interactable");
    // topmost_modal is dereferenced without a test, which relies on behind_modal being true only
    // while a modal panel is up.
    if (eng::behind_modal(c))
        reasons.push_back("behind the modal panel " + eng::topmost_modal(c.world())->game_object().path());
    return joined(reasons, "", "");
}

// Gate for click, toggle and slide: they act on the widget directly, so without this test a script
// could press what a player cannot. A missing object or component is a malformed line (code 2); a
// widget that is there but not clickable is a failed expectation (code 1).
template <class W>
W& pressable(Ctx& ctx, const std::string& path, const char* type) {
    auto& w = widget<W>(ctx, path, type);
    if (!w.clickable())
        failed(fmt::format("expected {} to be clickable, found it {}", path, why_not(w, w.interactable)));
    return w;
}

// A VALUE of expect-field/expect-dump: JSON, or a bare word taken as a string. JSON that is
// refused (a number past the double range, deeper than the reader's limit) is a malformed line.
nlohmann::json expected_value(const std::string& word) {
    nlohmann::json value;
    std::string error;
    bool syntax_only = true;
    // The word arrives after split_line has removed the script's own quotes, so both 3 and "3" in
    // a script are the number 3 here. To expect the string 3, the line has to carry JSON quotes
    // inside the word: "\"3\"". A word such as Ready is not JSON and becomes the string Ready.
    if (eng::data::parse_json(word, value, error, &syntax_only)) return value;
    if (!syntax_only) malformed(fmt::format("VALUE cannot be used: {}", error));
    return word;
}

// Numbers match within 1e-4 up to a magnitude of 1, and within one part in ten thousand of the
// expected value above it: 0.5 accepts a difference of 0.0001, 2000 accepts 0.2. The scale comes
// from `expected`, so the two arguments are not interchangeable.
bool json_matches(const nlohmann::json& expected, const nlohmann::json& found) {
    if (expected.is_number() && found.is_number())
        return std::abs(expected.get<double>() - found.get<double>()) <=
               1e-4 * std::max(1.0, std::abs(expected.get<double>()));
    // Arrays are compared element by element so that the number tolerance reaches inside vectors
    // and nested arrays. Length and order have to agree.
    if (expected.is_array() && found.is_array()) {
        if (expected.size() != found.size()) return false;
        for (std::size_t i = 0; i < expected.size(); ++i)
            if (!json_matches(expected[i], found[i])) return false;
        return true;
    }
    // Strings, booleans, null, objects and values of different kinds need exact equality. Numbers
    // inside an object get no tolerance, because the comparison does not descend into objects.
    return expected == found;
}

// ---------------- time and scenes ----------------

void wait(Ctx& ctx, const Args& a) {
    const double s = a.number(0);
    // The sign has to be checked before the conversion below: -1 second would become +1000000,
    // which step takes as a million frames.
    if (s < 0) malformed("SECONDS must not be negative");
    if (s > max_wait_seconds)
        malformed(fmt::format("SECONDS must be at most {} (one hour)", max_wait_seconds));
    // For 3.5 s this passes -3500000; ScenarioRunner turns it into 3500000 * 1e-6 * 60 = 210
    // frames at 60 fps. Rounding to whole frames is left to the runner, since the frame rate is
    // not known here.
    ctx.step(-std::llround(s * 1e6));  // negative: microseconds of real time
}

void frames(Ctx& ctx, const Args& a) {
    // max_frames is max_wait_seconds times the frame rate, so 3600 * 60 = 216000 at 60 fps. That
    // gives this verb the same one-hour limit as wait. The count goes to step as a positive
    // number, which it takes as frames without conversion.
    if (a.integer(0) > ctx.max_frames)
        malformed(fmt::format("N must be at most {} (one hour of frames)", ctx.max_frames));
    ctx.step(a.integer(0));
}

// The request takes effect at the start of the next frame, so one frame runs here and the
// line fails to run unless that frame opened the scene.
void load_scene(Ctx& ctx, const Args& a) {
    const std::string& name = a.text(0);
    // A refused request stops the line before any frame runs, so the world's time has not moved.
    // The name check after the frame catches the other case, a request that was accepted but did
    // not lead to the scene.
    if (!ctx.world.load_scene(name))
        malformed(fmt::format("scene \"{}\" cannot be loaded (see the log)", name));
    ctx.step(1);
    if (ctx.world.scene_name() != name)
        malformed(fmt::format("scene \"{}\" did not open, \"{}\" is still active (see the log)", name,
                              ctx.world.scene_name()));
}

void add_time_verbs(CommandTable& t) {
    add(t, "wait", {arg("SECONDS", ArgKind::number)},
        "runs SECONDS of real time as frames at the run's frame rate (3.5 s at 60 fps = 210 frames); at most "
        "3600",
        wait);
    add(t, "frames", {arg("N", ArgKind::count)},
        "runs N frames; at most one hour of frames (216000 at 60 fps)", frames);
    add(t, "load-scene", {arg("NAME", ArgKind::text)},
        "asks for the scene by name and runs one frame, so the scene is open on the next line; a scene that "
        "does not "
        "open stops the script with exit code 2",
        load_scene, true);
    add(t, "dump", {arg("FILE", ArgKind::text)}, "writes the state dump now", [](Ctx& ctx, const Args& a) {
        // The stream is tested once, after writing: a file that could not be opened leaves it in a
        // failed state, in which the writes do nothing and the state stays failed. An existing
        // file of that name is replaced.
        std::ofstream out(a.text(0));
        out << ctx.world.dump_state().dump(2) << '\n';
        if (!out) malformed(fmt::format("cannot write the state dump to {}", a.text(0)));
    });
    add(t, "lose-gl-context", {optional("released|lost", ArgKind::text)},
        "drops the window's GL context and every GPU object in it, as a phone does with an app in the "
        "background (lost: as if the driver had lost them, names forgotten; released, the default: deleted "
        "first), then runs one frame, in which the window makes a new context and builds them again; a "
        "headless run draws nothing and only runs the frame",
        [](Ctx& ctx, const Args& a) {
            // The word is checked before anything is dropped, so a misspelt mode stops the script
            // with the drawing context untouched.
            const std::string how = a.has(0) ? a.text(0) : "released";
            if (how != "released" && how != "lost")
                malformed(fmt::format("lose-gl-context: expected released or lost, got \"{}\"", how));
            auto* shell = ctx.world.system<eng::ShellSystem>();
            // Having no shell and having no context to drop are both treated as normal, so one
            // script serves windowed and headless runs. The note goes to the machine lines, which
            // expect-log and expect-no-log search too.
            if (!shell || !shell->drop_drawing_context(how == "lost"))
                eng::Log::machine(eng::LogLevel::info, "lose-gl-context: no drawing context to drop, this run draws nothing");
            // The frame runs whether or not a context was dropped, so the lines that follow start
            // at the same frame number in both kinds of run.
            ctx.step(1);
        });
}

// ---------------- widgets ----------------

using FingerStep = void (eng::UiPointers::*)(const eng::World&, eng::UiPointers::Id, eng::vec2);

// finger-down ID X Y, finger-move ID X Y, finger-up ID [X Y]: points in layout pixels. Only a
// finger that is up can go down, and only one that is down can move or be lifted.
void finger(Ctx& ctx, const Args& a, const char* verb, FingerStep step) {
    // One body serves three verbs; which one is running is told by comparing `step` with
    // UiPointers::down. The finger's state is checked before the point is read, so a wrong finger
    // is reported ahead of bad coordinates.
    const eng::UiPointers::Id id = a.integer(0);
    auto& pointers = eng::UiPointers::of(ctx.world);
    const bool down = pointers.is_down(id), going_down = step == &eng::UiPointers::down;
    if (going_down && down) malformed(fmt::format("{}: finger {} is down already", verb, id));
    if (!going_down && !down) malformed(fmt::format("{}: finger {} is not down", verb, id));
    // Starts from the finger's last point, which is what lets finger-up without coordinates lift
    // it where it is. The (0, 0) fallback has no effect on finger-down, since X and Y are required
    // there and replace it below.
    eng::vec2 point = pointers.point_of(id).value_or(eng::vec2{0, 0});
    if (a.has(1)) {
        point = {a.real(1), a.real(2)};
        // The isfinite tests are not covered by the range tests: a comparison with NaN is false,
        // so NaN would pass fabs(x) > 1e6 unnoticed.
        if (!std::isfinite(point.x) || !std::isfinite(point.y) || std::fabs(point.x) > 1e6f ||
            std::fabs(point.y) > 1e6f)
            malformed("X and Y must be layout pixels within a million of the screen");
    }
    (pointers.*step)(ctx.world, id, point);
}

void gui_click(Ctx& ctx, const Args& a) {
    const std::string& caption = a.text(0);
    auto* gui = ctx.world.system<eng::HeadlessGui>();
    if (!gui) malformed("gui: this run has no headless GUI");
    // Earlier results are cleared first so that the loop below judges this click alone. The click
    // has to be queued before the frame is stepped, because the GUI pass that looks for the button
    // runs inside that frame.
    gui->clear_finished_clicks();
    gui->click_next_pass(caption);
    ctx.step(1);
    // A finished click that is not done met no button with its caption; the captions it saw
    // instead go into the message, which makes a misspelt caption easy to spot.
    for (auto& click : gui->finished_clicks())
        if (click.caption == caption && !click.done)
            failed(fmt::format("expected a GUI button \"{}\", found {}", caption,
                               joined(click.captions_seen, "\"", "no buttons")));
}

// There are two ways to press a widget here. click, toggle and slide name it by path and go
// through pressable; the finger verbs give a point on the screen and leave it to UiPointers to
// find what lies there, so they also exercise layout and several fingers at once.
void add_widget_verbs(CommandTable& t) {
    add(t, "click", {path_arg},
        "presses the Button on PATH as a player would: it must be active in the hierarchy, enabled and "
        "interactable, "
        "else the script fails; its on_click bindings run",
        [](Ctx& ctx, const Args& a) { pressable<eng::Button>(ctx, a.text(0), "Button").click(); });
    add(t, "toggle", {path_arg}, "flips the Toggle on PATH, under the same conditions; on_value_changed runs",
        [](Ctx& ctx, const Args& a) { pressable<eng::Toggle>(ctx, a.text(0), "Toggle").toggle(); });
    add(t, "slide", {path_arg, arg("VALUE", ArgKind::number)},
        "drags the Slider on PATH to VALUE (clamped to its range), under the same conditions",
        [](Ctx& ctx, const Args& a) { pressable<eng::Slider>(ctx, a.text(0), "Slider").slide(a.real(1)); });
    // Shared by the finger verbs, whose specs all follow the order ID, X, Y because finger() reads
    // them at 0, 1 and 2.
    const ArgSpec id = arg("ID", ArgKind::finger);
    add(t, "finger-down", {id, arg("X", ArgKind::number), arg("Y", ArgKind::number)},
        "a finger touches the screen at X, Y in layout pixels (1280 x 720 headless): the widget there is "
        "held, as by "
        "a player's finger, while other fingers hold theirs; a finger that is down already stops the script "
        "(code 2)",
        [](Ctx& ctx, const Args& a) { finger(ctx, a, "finger-down", &eng::UiPointers::down); });
    add(t, "finger-move", {id, arg("X", ArgKind::number), arg("Y", ArgKind::number)},
        "the finger slides to X, Y: off its button it lets go of it; a slider follows it",
        [](Ctx& ctx, const Args& a) { finger(ctx, a, "finger-move", &eng::UiPointers::move); });
    // X and Y are optional for this verb alone, as only a finger that is already down has a last
    // point to fall back on.
    add(t, "finger-up", {id, optional("X", ArgKind::number), optional("Y", ArgKind::number)},
        "the finger is lifted (at its last point, or at X, Y): the button or toggle it went down on is "
        "pressed when "
        "it is still over it; a finger that is not down stops the script (code 2)",
        [](Ctx& ctx, const Args& a) { finger(ctx, a, "finger-up", &eng::UiPointers::up); });
    add(t, "gui", {arg("CAPTION", ArgKind::text)},
        "clicks the immediate-mode GUI button with that caption in the next GUI pass (runs one frame); fails "
        "when no "
        "button with it was drawn",
        gui_click);
}

// ---------------- input ----------------

const ScriptInput& feed(Ctx& ctx, bool has_it, const char* verb) {
    // A ScenarioRunner can be built without input, which leaves these functions empty. The caller
    // tests the one it is about to call, so the script stops with the verb's name instead of an
    // exception from calling an empty function.
    if (!has_it) malformed(fmt::format("{}: this build has no input feed", verb));
    return ctx.input;
}

void add_input_verbs(CommandTable& t) {
    const ArgSpec key = arg("NAME", ArgKind::text);
    // The frame between the two calls is what makes the press visible: with down and up both sent
    // before a step, the game could not see the key held. The release is sent after that frame, so
    // it is the next frame that sees the key up.
    add(t, "key", {key}, "key NAME down, one frame, then up", [](Ctx& ctx, const Args& a) {
        feed(ctx, bool(ctx.input.key), "key").key(a.text(0), true);
        ctx.step(1);
        ctx.input.key(a.text(0), false);
    });
    // hold and release run no frame, so several of them can be stacked to change keys together; a
    // later wait or frames line lets the game see them. A key stays held across lines until
    // release.
    add(t, "hold", {key}, "key NAME down",
        [](Ctx& ctx, const Args& a) { feed(ctx, bool(ctx.input.key), "hold").key(a.text(0), true); });
    add(t, "release", {key}, "key NAME up",
        [](Ctx& ctx, const Args& a) { feed(ctx, bool(ctx.input.key), "release").key(a.text(0), false); });
    // mouse and scroll run no frame either: the movement is handed to the input feed and waits for
    // the next line that steps time.
    add(t, "mouse", {arg("DX", ArgKind::number), arg("DY", ArgKind::number)}, "moves the mouse by DX, DY",
        [](Ctx& ctx, const Args& a) {
            feed(ctx, bool(ctx.input.mouse), "mouse").mouse(a.real(0), a.real(1));
        });
    add(t, "scroll", {arg("D", ArgKind::number)}, "turns the wheel by D",
        [](Ctx& ctx, const Args& a) { feed(ctx, bool(ctx.input.scroll), "scroll").scroll(a.real(0)); });
}

// ---------------- the world by hand ----------------

void call(Ctx& ctx, const Args& a) {
    // Everything is resolved and checked before the operation runs: component, operation, whether
    // an argument belongs, then its value. A malformed line therefore has no effect on the world.
    auto& c = component(ctx, a.text(0), a.text(1));
    const eng::OperationInfo* op = c.type().find_operation(a.text(2));
    if (!op) malformed(fmt::format("{} has no operation \"{}\"", c.type_name(), a.text(2)));
    // True in both wrong cases: an operation without an argument that was given one (true ==
    // true), and one that needs an argument but got none (false == false).
    if ((op->arg == eng::ArgKind::none) == a.has(3))
        malformed(fmt::format("{}.{} takes {}", c.type_name(), op->name,
                              op->arg == eng::ArgKind::none
                                  ? std::string("no argument")
                                  : "an argument: " + std::string(eng::to_string(op->arg))));
    eng::OpArg value;
    // ARG is registered as plain text because its kind is known only once the operation is found,
    // so it is read here. Two enums meet: eng::ArgKind describes the operation's parameter, the
    // unqualified ArgKind a word of the script. A new eng::ArgKind needs a case here, or `value`
    // would stay empty.
    switch (op->arg) {
        case eng::ArgKind::none:
            break;
        case eng::ArgKind::integer:
            value = static_cast<int>(read_arg({"ARG", ArgKind::int32}, a.text(3)).integer);
            break;
        case eng::ArgKind::number:
            value = static_cast<float>(read_arg({"ARG", ArgKind::number}, a.text(3)).number);
            break;
        case eng::ArgKind::string:
            value = a.text(3);
            break;
        case eng::ArgKind::object:
            // ARG is a path here and is looked up as PATH is, so an unknown object stops the line
            // before the operation is called.
            value = eng::ObjectRef(&object(ctx, a.text(3)));
            break;
    }
    try {
        // An exception from the operation is logged as an error and the script goes on to its next
        // line; uncaught, it would reach run_text and end the script with code 2. A script that
        // must notice it can use expect-no-log with "exception in". The argument errors above lie
        // outside the try, so they still stop the script.
        op->call(c, value);
    } catch (const std::exception& e) {
        eng::Log::error(
            fmt::format("exception in {}.{} on \"{}\": {}", c.type_name(), op->name, a.text(0), e.what()));
    }
}

// All of these verbs pass true for beyond_input, since they change the world, its store or its ads
// directly and not through keys, mouse or widgets. They also run no frame: what depends on the
// change in a later update shows only after time is stepped.
void add_world_verbs(CommandTable& t) {
    add(
        t, "teleport",
        {path_arg, arg("X", ArgKind::number), arg("Y", ArgKind::number), arg("Z", ArgKind::number)},
        "sets the world position of the object",
        [](Ctx& ctx, const Args& a) {
            object(ctx, a.text(0)).transform().set_position(eng::vec3{a.number(1), a.number(2), a.number(3)});
        },
        true);
    add(t, "call",
        {path_arg, arg("TYPE", ArgKind::text), arg("OPERATION", ArgKind::text),
         optional("ARG", ArgKind::text)},
        "runs a public operation of the TYPE component on PATH through reflection; ARG is read as the "
        "operation's "
        "kind (integer, number, string, or a PATH for an object)",
        call, true);
    add(
        t, "set-int", {arg("KEY", ArgKind::text), arg("N", ArgKind::int32)}, "writes a saved key",
        [](Ctx& ctx, const Args& a) { ctx.world.store().set_int(a.text(0), a.int32(1)); }, true);
    add(
        t, "set-string", {arg("KEY", ArgKind::text), arg("TEXT", ArgKind::text)}, "writes a saved key",
        [](Ctx& ctx, const Args& a) { ctx.world.store().set_string(a.text(0), a.text(1)); }, true);
    add(
        t, "ad-ready", {arg("PLACEMENT", ArgKind::text), arg("true|false", ArgKind::flag)},
        "sets whether the local placement network reports PLACEMENT (video, rewardedVideo, Banner) ready; "
        "ready "
        "unless set",
        [](Ctx& ctx, const Args& a) {
            // Without the local ad networks there is no ledger to hold the setting, so the line
            // stops instead of being silently ignored.
            auto* ads = ctx.world.system<eng::ads::LocalAdsSystem>();
            if (!ads) malformed("ad-ready: this run has no local ad networks");
            ads->ledger().set_placement_ready(a.text(0), a.flag(1));
        },
        true);
}

// ---------------- expectations ----------------

void expect_log(const Args& a, bool wanted) {
    // Serves expect-log and expect-no-log. `want` is -1 when no count was given, which means at
    // least one line. A count of 0 is a real request: expect-log TEXT 0 passes only when no line
    // has the text. expect-no-log takes no count, so for it `want` stays -1.
    const std::string& text = a.text(0);
    const long long want = a.has(1) ? a.integer(1) : -1;
    std::size_t hits = 0;
    std::string first;
    // What the run said about its machine counts too: a scenario reads the whole log.
    auto lines = eng::Log::lines();
    // `lines` is a copy, so appending to it leaves the log as it is. The machine lines come after
    // the others whatever their time, so `first` below is the first ordinary match if there is
    // one, not necessarily the earliest.
    for (auto& line : eng::Log::machine_lines()) lines.push_back(line);
    // Counts lines, not occurrences: a line with the text twice is one hit. The hit counter sits
    // behind the && and so moves only on a match, and `first` is taken when it was still 0.
    for (auto& line : lines)
        if (line.text.find(text) != std::string::npos && hits++ == 0) first = line.text;
    if (wanted && want < 0 && hits == 0)
        failed(fmt::format("expected a log line containing \"{}\", found none", text));
    if (want >= 0 && static_cast<long long>(hits) != want)
        failed(fmt::format("expected {} log lines containing \"{}\", found {}", want, text, hits));
    if (!wanted && hits > 0)
        failed(fmt::format("expected no log line containing \"{}\", found {} (first: \"{}\")", text, hits,
                           first));
}

void expect_int(Ctx& ctx, const Args& a) {
    const int want = a.int32(1);
    // Used for the message alone. The verdict rests on get_int, so a missing key passes when the
    // value get_int returns for it equals N; the note in the message explains a mismatch that
    // comes from a key not written yet.
    const bool has = ctx.world.store().has_key(a.text(0));
    const int got = ctx.world.store().get_int(a.text(0));
    if (got != want)
        failed(fmt::format("expected \"{}\" = {}, found {}{}", a.text(0), want, got,
                           has ? "" : " (no such key)"));
}

void expect_active(Ctx& ctx, const Args& a) {
    // The object has to exist even when false is expected: a path that leads nowhere stops the
    // script with code 2 and does not count as inactive.
    auto& o = object(ctx, a.text(0));
    if (o.active_in_hierarchy() != a.flag(1))
        failed(fmt::format("expected {} to be {}, found it {}", a.text(0), a.flag(1) ? "active" : "inactive",
                           yes_no_active(o)));
}

void expect_playing(Ctx& ctx, const Args& a) {
    // As with expect-active, false needs something to look at: an object without an AudioSource is
    // a malformed line, not a silent one.
    const bool playing = widget<eng::AudioSource>(ctx, a.text(0), "AudioSource").is_playing();
    auto said = [](bool on) { return on ? "playing" : "silent"; };
    if (playing != a.flag(1))
        failed(fmt::format("expected the sound of {} {}, found it {}", a.text(0), said(a.flag(1)),
                           said(playing)));
}

void add_store_and_object_expectations(CommandTable& t) {
    add(t, "expect-int", {arg("KEY", ArgKind::text), arg("N", ArgKind::int32)},
        "a saved key holds that value", expect_int);
    add(t, "expect-string", {arg("KEY", ArgKind::text), arg("TEXT", ArgKind::text)},
        "a saved key holds that value", [](Ctx& ctx, const Args& a) {
            // The comparison is exact, case and spaces included. Whether the key exists is not
            // asked, so a missing key is judged by what get_string returns for it.
            auto got = ctx.world.store().get_string(a.text(0));
            if (got != a.text(1))
                failed(fmt::format("expected \"{}\" = \"{}\", found \"{}\"", a.text(0), a.text(1), got));
        });
    add(t, "expect-scene", {arg("NAME", ArgKind::text)}, "the active scene's name",
        [](Ctx& ctx, const Args& a) {
            if (ctx.world.scene_name() != a.text(0))
                failed(fmt::format("expected scene \"{}\", found \"{}\"", a.text(0), ctx.world.scene_name()));
        });
    add(t, "expect-active", {path_arg, arg("true|false", ArgKind::flag)},
        "the object is (not) active in the hierarchy", expect_active);
    add(t, "expect-text", {path_arg, arg("TEXT", ArgKind::text)}, "the Text on PATH shows exactly TEXT",
        [](Ctx& ctx, const Args& a) {
            auto& text = widget<eng::Text>(ctx, a.text(0), "Text");
            if (text.text != a.text(1))
                failed(
                    fmt::format("expected {} to show \"{}\", found \"{}\"", a.text(0), a.text(1), text.text));
        });
    add(t, "expect-tag", {path_arg, arg("TAG", ArgKind::text)}, "the object on PATH carries exactly that tag",
        [](Ctx& ctx, const Args& a) {
            auto& o = object(ctx, a.text(0));
            if (o.tag() != a.text(1))
                failed(fmt::format("expected {} to be tagged {}, found {}", a.text(0), a.text(1), o.tag()));
        });
    add(t, "expect-playing", {path_arg, arg("true|false", ArgKind::flag)},
        "the AudioSource on PATH is (not) sounding", expect_playing);
    add(t, "expect-count", {arg("TAG", ArgKind::text), arg("N", ArgKind::count)},
        "N active objects carry the tag", [](Ctx& ctx, const Args& a) {
            // size() is unsigned and N is a signed 64-bit number; the cast below keeps the
            // comparison between signed values of the same width.
            auto got = ctx.world.find_all_with_tag(a.text(0)).size();
            if (static_cast<long long>(got) != a.integer(1))
                failed(fmt::format("expected {} active objects tagged \"{}\", found {}", a.integer(1),
                                   a.text(0), got));
        });
}

void expect_field(Ctx& ctx, const Args& a) {
    auto& c = component(ctx, a.text(0), a.text(1));
    const eng::FieldInfo* field = c.type().find_field(a.text(2));
    if (!field) malformed(fmt::format("{} has no field \"{}\"", c.type_name(), a.text(2)));
    // The field is turned into JSON by its own dump function and compared in that form, so one
    // verb serves fields of any reflected type. Expecting [1,2,3] accepts [1.00005,2,3], as the
    // difference of 0.00005 is under 1e-4.
    nlohmann::json found = field->dump(c);
    nlohmann::json want = expected_value(a.text(3));
    if (!json_matches(want, found))
        failed(fmt::format("expected {}.{} of {} = {}, found {}", c.type_name(), a.text(2), a.text(0),
                           want.dump(), found.dump()));
}

void expect_position(Ctx& ctx, const Args& a) {
    auto& o = object(ctx, a.text(0));
    const eng::vec3 low{a.real(1), a.real(2), a.real(3)}, high{a.real(4), a.real(5), a.real(6)};
    // A box with its corners swapped could hold no position, so it is reported as a mistake in the
    // script (code 2) before the object's position is looked at.
    for (int axis = 0; axis < 3; ++axis)
        if (low[axis] > high[axis]) malformed(fmt::format("MIN {} is above MAX {}", low[axis], high[axis]));
    const eng::vec3 p = o.transform().position();
    // Written as "not inside" on purpose of NaN: a comparison with NaN is false, so a NaN
    // coordinate fails here, whereas testing for below or above the box would let it through. The
    // first axis outside ends the line, and the message shows all three.
    for (int axis = 0; axis < 3; ++axis)
        if (!(p[axis] >= low[axis] && p[axis] <= high[axis]))
            failed(fmt::format(
                "expected \"{}\" within ({}, {}, {})..({}, {}, {}), found it at ({:.2f}, {:.2f}, {:.2f})",
                a.text(0), low.x, low.y, low.z, high.x, high.y, high.z, p.x, p.y, p.z));
}

void add_world_expectations(CommandTable& t) {
    add(t, "expect-time-scale", {arg("X", ArgKind::number)}, "the time scale (within 1e-4)",
        [](Ctx& ctx, const Args& a) {
            // The tolerance is a fixed 1e-4, without the scaling by magnitude that json_matches
            // applies.
            if (std::abs(ctx.world.time_scale() - a.number(0)) > 1e-4)
                failed(fmt::format("expected time scale {}, found {}", a.number(0), ctx.world.time_scale()));
        });
    add(t, "expect-log", {arg("TEXT", ArgKind::text), optional("N", ArgKind::count)},
        "some (exactly N) log line since the start contains TEXT",
        [](Ctx&, const Args& a) { expect_log(a, true); });
    add(t, "expect-no-log", {arg("TEXT", ArgKind::text)}, "no log line since the start contains TEXT",
        [](Ctx&, const Args& a) { expect_log(a, false); });
    add(t, "expect-field",
        {path_arg, arg("TYPE", ArgKind::text), arg("FIELD", ArgKind::text),
         arg("VALUE", ArgKind::json_value)},
        "the reflected field as the state dump shows it; VALUE is JSON (3, true, [1,2,3], \"text\") or a "
        "bare word "
        "taken as a string; numbers match within 1e-4; JSON the data reader refuses makes the line malformed",
        expect_field);
    // Builds PATH followed by the three minimums and the three maximums, the order in which
    // expect_position reads indexes 1 to 6.
    std::vector<ArgSpec> box{path_arg};
    for (const char* corner : {"MIN_X", "MIN_Y", "MIN_Z", "MAX_X", "MAX_Y", "MAX_Z"})
        box.push_back(arg(corner, ArgKind::number));
    add(t, "expect-position", std::move(box),
        "the object's world position lies inside that box (faces included) on every axis, for a car that "
        "must stay "
        "within a place's walls and above its ground",
        expect_position);
}

// Each ad is named by its format ("interstitial", "rewarded_video"), a placement ad by its
// placement name, so a rotation reads "interstitial,interstitial,video".
void expect_ads_shown(Ctx& ctx, const Args& a) {
    const std::string& list = a.text(0);
    std::vector<std::string> want;
    // Cuts the list at its commas: for "interstitial,video" the comma is at 12, so the first name
    // is characters 0 to 11 and the next search starts at 13. An empty list skips the loop and
    // expects no ads at all. A trailing comma adds an empty name, which counts as one more
    // expected ad.
    for (std::size_t from = 0; !list.empty();) {
        std::size_t comma = list.find(',', from);
        want.push_back(list.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    auto* ads = ctx.world.system<eng::ads::LocalAdsSystem>();
    if (!ads) malformed("expect-ads-shown: this run has no local ad networks");
    std::vector<std::string> got;
    for (auto& ad : ads->ledger().shown()) got.push_back(ad.format == "placement" ? ad.target : ad.format);
    auto listed = [](const std::vector<std::string>& names) {
        std::string out;
        for (auto& n : names) out += (out.empty() ? "" : ",") + n;
        return out.empty() ? std::string("none") : out;
    };
    // The whole sequence has to match in order and number, so an extra ad at the end fails as much
    // as a wrong one. Both lists are printed in the form the script uses.
    if (got != want) failed(fmt::format("expected ads shown {}, found {}", listed(want), listed(got)));
}

void expect_analytics(Ctx& ctx, const Args& a) {
    auto file = ctx.world.data_dir() / "analytics.jsonl";
    // The file is read afresh from disk on each use. One that does not exist gives no lines, so
    // the expectation fails with "no events" instead of stopping the script as malformed.
    std::ifstream in(file, std::ios::binary);
    std::string line;
    std::vector<std::string> names;
    while (std::getline(in, line)) {
        nlohmann::json event;
        std::string error;
        // A line that is not whole JSON is skipped, so one incomplete record does not hide the
        // events around it.
        if (!eng::data::parse_json(line, event, error)) continue;
        // The tests go from outside in because each protects the next: the name is looked up only
        // in an object that has it, and get<std::string> would throw on a name that is not a
        // string.
        if (event.is_object() && event.contains("name") && event["name"].is_string())
            names.push_back(event["name"].get<std::string>());
    }
    // One exact match anywhere in the file is enough; how often the event occurs and in what order
    // are not checked.
    if (std::find(names.begin(), names.end(), a.text(0)) != names.end()) return;
    failed(fmt::format("expected an analytics event \"{}\" in {}, found {}", a.text(0),
                       file.filename().string(), joined(names, "\"", "no events")));
}

// The value at the pointer in a fresh state dump; none where the pointer leads nowhere.
std::optional<nlohmann::json> dumped(Ctx& ctx, const std::string& pointer) {
    nlohmann::json::json_pointer where;
    try {
        where = nlohmann::json::json_pointer(pointer);
    } catch (const nlohmann::json::exception&) {
        // The library's exception is turned into a malformed line here so that the message can
        // show what a pointer looks like. A pointer that is well formed but finds nothing is a
        // different case and gives an empty result below.
        malformed(fmt::format("POINTER must be a JSON pointer such as /audio/sources/0/volume, got \"{}\"",
                              pointer));
    }
    nlohmann::json state = ctx.world.dump_state();
    try {
        // `state` is local to this call, so the value can be moved out of it instead of copied.
        // contains is asked first because at() throws for a missing key, which would be mistaken
        // for the index error handled below.
        if (state.contains(where)) return std::move(state.at(where));
    } catch (const nlohmann::json::exception&) {
        // An array index past what an index can hold ("/objects/18446744073709551616").
        malformed(fmt::format("POINTER holds an array index no array can have: \"{}\"", pointer));
    }
    return std::nullopt;
}

void expect_dump(Ctx& ctx, const Args& a) {
    const std::string& pointer = a.text(0);
    // VALUE is read before the dump is made, so a value that cannot be used is reported as a
    // malformed line whatever the state holds.
    nlohmann::json want = expected_value(a.text(1));
    const auto found = dumped(ctx, pointer);
    if (!found)
        failed(fmt::format("expected {} = {} in the state dump, found nothing there", pointer, want.dump()));
    if (!json_matches(want, *found))
        failed(
            fmt::format("expected {} = {} in the state dump, found {}", pointer, want.dump(), found->dump()));
}

// For values a run reaches but does not pin down, such as a pitch that follows a car's speed.
void expect_dump_between(Ctx& ctx, const Args& a) {
    const std::string& pointer = a.text(0);
    const double low = a.number(1), high = a.number(2);
    // Bounds in the wrong order would fail for every number, so they are reported as a mistake in
    // the script and not as a failed expectation.
    if (low > high) malformed(fmt::format("LOW {} is above HIGH {}", low, high));
    const auto found = dumped(ctx, pointer);
    if (!found)
        failed(fmt::format("expected {} between {} and {} in the state dump, found nothing there", pointer,
                           low, high));
    // is_number has to come first: get<double> throws on a string, an array or null, while here
    // such a value is a plain failure. The bounds are exact, with no tolerance added as
    // json_matches does; a script that needs some slack has to widen LOW and HIGH.
    if (!found->is_number() || found->get<double>() < low || found->get<double>() > high)
        failed(fmt::format("expected {} between {} and {} in the state dump, found {}", pointer, low, high,
                           found->dump()));
}

void add_record_expectations(CommandTable& t) {
    add(t, "expect-ads-shown", {arg("AD,AD,...", ArgKind::text)},
        "the ads that reached the screen since the start, in order: each named by its format (interstitial, "
        "rewarded_video), a placement ad by its placement (video); \"\" for none",
        expect_ads_shown);
    add(t, "expect-analytics", {arg("NAME", ArgKind::text)},
        "an event of exactly that name is in analytics.jsonl in the data directory", expect_analytics);
    // Shared by both dump verbs. The kind marks the word as a JSON pointer in the table, and
    // dumped() does the parsing when the line runs.
    const ArgSpec pointer = arg("POINTER", ArgKind::json_pointer);
    add(t, "expect-dump", {pointer, arg("VALUE", ArgKind::json_value)},
        "the value at the JSON pointer (/audio/sources/0/volume) in the state dump, matched as expect-field "
        "matches; "
        "a pointer that leads nowhere fails",
        expect_dump);
    add(t, "expect-dump-between", {pointer, arg("LOW", ArgKind::number), arg("HIGH", ArgKind::number)},
        "the number at the JSON pointer lies within LOW..HIGH (both included), for values a run reaches but "
        "does not "
        "pin down; anything else there, or nothing, fails",
        expect_dump_between);
}

}  // namespace

// The one function here that is visible outside this unit. A new verb has to be added in one of
// these groups, or in a new group called from here, or the table will not know it.
void add_script_verbs(CommandTable& table) {
    add_time_verbs(table);
    add_widget_verbs(table);
    add_input_verbs(table);
    add_world_verbs(table);
    add_store_and_object_expectations(table);
    add_world_expectations(table);
    add_record_expectations(table);
}

}  // namespace app
