// The event lines of recordings: each registered with its arguments, help text and the function
// that feeds it to the world as the player's input did. A press the world cannot take (the
// widget is gone or cannot be pressed) fails the line: the replay has left the recorded run.
#include <fmt/format.h>

#include "app/command_table.hpp"
#include "engine/input/input_system.hpp"
#include "engine/ui/headless_gui.hpp"
#include "engine/ui/ui_pointers.hpp"
#include "platform/ui.hpp"

namespace app {

namespace {

using Args = CommandArgs;
using Ctx = CommandContext;

// Files an event under the recording language, the one recorded lines are written in. `takes`
// words the arguments and `help` the event's meaning: two neighbouring strings that the compiler
// will not notice when swapped.
void add(CommandTable& table, std::string name, std::vector<ArgSpec> args, std::string takes,
         std::string help, CommandFunction run) {
    table.add({.language = Language::recording,
               .name = std::move(name),
               .args = std::move(args),
               .help = std::move(help),
               .run = std::move(run),
               .takes = std::move(takes)});
}

// Callers use the reference unchecked, so failed() must not return here: the dereference below has
// no other guard. The same holds for pressed_object().
eng::InputSystem& input_of(Ctx& ctx) {
    auto* input = ctx.world.system<eng::InputSystem>();
    if (!input) failed("the world has no input");
    return *input;
}

// The path is looked up when the line is fed, not when the recording is read, so it can name an
// object that an earlier frame of the replay created.
eng::GameObject& pressed_object(Ctx& ctx, const std::string& path) {
    eng::GameObject* object = ctx.world.find_path(path);
    if (!object) failed(fmt::format("no object \"{}\" to press", path));
    return *object;
}

// W is the widget's component type and `how` the call that presses it, returning false when the
// widget refuses. A missing component and a refusal end in the same message; a missing object has
// its own, from pressed_object().
template <class W, class Press>
void press(Ctx& ctx, const std::string& path, Press how) {
    auto* widget = pressed_object(ctx, path).get_component<W>();
    if (!widget || !how(*widget)) failed(fmt::format("\"{}\" cannot be pressed now", path));
}

// Handlers read their arguments by position in the ArgSpec list, so reordering a list means
// changing the indexes in its handler too. Where the input system answers with false, the line
// fails; mouse and scroll have no result to check.
void add_key_events(CommandTable& t) {
    const std::vector<ArgSpec> key{{"NAME", ArgKind::key}};
    add(t, "key-down", key, "a key name", "the key went down", [](Ctx& ctx, const Args& a) {
        if (!input_of(ctx).key_down(a.text(0)))
            failed(fmt::format("the key \"{}\" cannot go down", a.text(0)));
    });
    add(t, "key-up", key, "a key name", "the key came up", [](Ctx& ctx, const Args& a) {
        if (!input_of(ctx).key_up(a.text(0))) failed(fmt::format("the key \"{}\" cannot come up", a.text(0)));
    });
    add(t, "press", key, "a key name", "the key down in the next frame and up in the frame after it",
        [](Ctx& ctx, const Args& a) {
            if (!input_of(ctx).press(a.text(0)))
                failed(fmt::format("the key \"{}\" cannot be pressed", a.text(0)));
        });
    add(t, "mouse", {{"DX", ArgKind::real}, {"DY", ArgKind::real}}, "two numbers",
        "the mouse moved by DX, DY",
        [](Ctx& ctx, const Args& a) { input_of(ctx).mouse_move(a.real(0), a.real(1)); });
    add(t, "scroll", {{"D", ArgKind::real}}, "one number", "the wheel turned by D",
        [](Ctx& ctx, const Args& a) { input_of(ctx).scroll(a.real(0)); });
    // The number comes first because the name may hold a space: "axis -0.5 Gamepad LeftX" gives
    // real(0) = -0.5 and text(1) = "Gamepad LeftX". set_gamepad_axis() takes them the other way
    // round.
    add(t, "axis", {{"VALUE", ArgKind::unit}, {"NAME", ArgKind::text}},
        "a value from -1 to 1 and a gamepad axis name",
        "a game controller's stick, held at VALUE from the next frame on", [](Ctx& ctx, const Args& a) {
            if (!input_of(ctx).set_gamepad_axis(a.text(1), a.real(0)))
                failed(fmt::format("unknown gamepad axis \"{}\"", a.text(1)));
        });
    // Only the input system is required; a world without a HeadlessGui still takes the line.
    add(t, "screen", {{"WIDTH", ArgKind::pixels}, {"HEIGHT", ArgKind::pixels}},
        "a width and a height in pixels", "the window's size", [](Ctx& ctx, const Args& a) {
            input_of(ctx).set_screen_size(a.int32(0), a.int32(1));
            // The window's GUI laid out its controls on that screen; the replay's lays them out alike.
            if (auto* gui = ctx.world.system<eng::HeadlessGui>())
                gui->set_screen_size(a.int32(0), a.int32(1));
        });
}

using FingerStep = void (eng::UiPointers::*)(const eng::World&, eng::UiPointers::Id, eng::vec2);

// The shared body of the three finger events, which differ only in the member function passed as
// `step`. "finger-down 3 412.5 630" calls down() with id 3 and the point (412.5, 630).
void finger(Ctx& ctx, const Args& a, FingerStep step) {
    (eng::UiPointers::of(ctx.world).*step)(ctx.world, a.integer(0), eng::vec2{a.real(1), a.real(2)});
}

void add_press_events(CommandTable& t) {
    const std::vector<ArgSpec> path{{"PATH", ArgKind::path}};
    add(t, "click", path, "an object path", "the player pressed the Button on PATH",
        [](Ctx& ctx, const Args& a) {
            press<eng::Button>(ctx, a.text(0), [](eng::Button& b) { return b.click(); });
        });
    add(t, "toggle", path, "an object path", "the player flipped the Toggle on PATH",
        [](Ctx& ctx, const Args& a) {
            press<eng::Toggle>(ctx, a.text(0), [](eng::Toggle& w) { return w.toggle(); });
        });
    // VALUE is argument 0 and PATH argument 1. The lambda may capture `a` by reference because
    // press() calls it before returning.
    add(t, "slide", {{"VALUE", ArgKind::real}, {"PATH", ArgKind::path}}, "a value and an object path",
        "the player dragged the Slider on PATH to VALUE", [](Ctx& ctx, const Args& a) {
            press<eng::Slider>(ctx, a.text(1), [&](eng::Slider& w) { return w.slide(a.real(0)); });
        });
    // The caption is only handed over for the next GUI pass, and no result is read here. What this
    // line itself checks is that the world has a GUI, not that a button bears the caption.
    add(t, "gui", {{"CAPTION", ArgKind::text}}, "a caption", "a GUI button taken inside the next frame",
        [](Ctx& ctx, const Args& a) {
            auto* gui = ctx.world.system<eng::HeadlessGui>();
            if (!gui) failed("the world has no GUI to click");
            gui->click_next_pass(a.text(0));
        });
    const std::vector<ArgSpec> finger_at{
        {"ID", ArgKind::pointer_id}, {"X", ArgKind::real}, {"Y", ArgKind::real}};
    const std::string takes = "a finger number and a point X Y";
    add(t, "finger-down", finger_at, takes, "a finger on the touch screen at X, Y in layout pixels",
        [](Ctx& ctx, const Args& a) { finger(ctx, a, &eng::UiPointers::down); });
    add(t, "finger-move", finger_at, takes, "the finger slid to X, Y",
        [](Ctx& ctx, const Args& a) { finger(ctx, a, &eng::UiPointers::move); });
    add(t, "finger-up", finger_at, takes, "the finger was lifted at X, Y (the presses it makes are not held)",
        [](Ctx& ctx, const Args& a) { finger(ctx, a, &eng::UiPointers::up); });
}

}  // namespace

// The verbs seed, pref, step and end are not registered here because the recording reader handles
// them before it asks the command table. An event given one of those names would never reach its
// handler.
void add_recorded_events(CommandTable& table) {
    add_key_events(table);
    add_press_events(table);
}

}  // namespace app
