/*
 * Tests the engine's UI layer from the outside: bindings are loaded from JSON, hung on buttons,
 * toggles and sliders, and set off by simulated player input. A shared fixture builds a world with
 * a recording handler and a lookup from ids to objects, so a test can follow a press from JSON
 * through the widget to the strings the handler stored. Further tests cover modal blocking, value
 * clamping and rectangle layout. The last ones use a headless GUI, where controls are drawn on
 * every world step and a click has to be requested before the step that serves it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include <nlohmann/json.hpp>

#include "engine/ui/headless_gui.hpp"
#include "platform/behaviour.hpp"
#include "platform/gui.hpp"
#include "platform/log.hpp"
#include "platform/ui.hpp"

namespace {

// Writes down each call as text, in order, so a test can compare both the sequence and the
// arguments. Fail records nothing and throws, which shows what a broken handler does to the
// bindings after it.
class UiHandler : public eng::Behaviour {
public:
    std::vector<std::string> calls;
    void Press() { calls.push_back("Press"); }
    void Level(int n) { calls.push_back("Level " + std::to_string(n)); }
    void Scene(std::string s) { calls.push_back("Scene " + s); }
    // An empty reference is recorded as "none" instead of being dereferenced.
    void Pick(eng::ObjectRef o) { calls.push_back("Pick " + (o ? o->name() : std::string("none"))); }
    void Fail() { throw std::runtime_error("handler broke"); }
};

}  // namespace

// The strings given here are the names that a binding's "op" is matched against, and the type name
// is the part after the colon in "#menu:UiHandler". A method left out of this list cannot be bound
// from JSON.
ENG_TYPE(UiHandler, t.op("Press", &UiHandler::Press)
                        .op("Level", &UiHandler::Level)
                        .op("Scene", &UiHandler::Scene)
                        .op("Pick", &UiHandler::Pick)
                        .op("Fail", &UiHandler::Fail););

namespace {

using eng::json;

// Resolves ids against objects the test names.
class IdContext : public eng::LoadContext {
public:
    // std::less<> lets find take a string_view without building a std::string. The pointers are
    // borrowed from the world, which must outlive their use.
    std::map<std::string, eng::GameObject*, std::less<>> ids;
    // An unknown id gives an empty reference, not an exception; the loader turns that into its "no
    // object with id" message.
    eng::ObjectRef object(std::string_view id) override {
        auto it = ids.find(id);
        return it == ids.end() ? eng::ObjectRef() : eng::ObjectRef(it->second);
    }
    // Null has two causes here, an unknown id or an object without such a component. The refusal
    // test expects a different message for each, so null alone does not tell which one happened.
    eng::Component* component(std::string_view id, std::string_view type) override {
        auto it = ids.find(id);
        if (it == ids.end()) return nullptr;
        for (auto& c : it->second->components())
            if (c->type().is_a(type)) return c.get();
        return nullptr;
    }
    std::shared_ptr<const eng::Template> template_named(std::string_view) override { return nullptr; }
    std::shared_ptr<const void> asset(std::string_view, std::string_view) override { return nullptr; }
};

class Widgets : public ::testing::Test {
protected:
    // The ids are lower case while the object names are capitalised, so a test can tell whether a
    // string came from the id used in loading or from the object's own name. GoogleTest builds a
    // new fixture for each test, so the call list starts empty.
    Widgets() {
        menu = &world.create_object("Menu");
        handler = &menu->add_component<UiHandler>();
        panel = &world.create_object("Panel");
        ctx.ids = {{"menu", menu}, {"panel", panel}};
    }
    // A load error is reported with EXPECT because ASSERT needs a function returning void. The
    // test therefore carries on after a failed load, with whatever was filled in.
    eng::UiBindings bindings(const json& j) {
        eng::UiBindings out;
        std::string err = eng::FieldCodec<eng::UiBindings>::load(out, j, ctx);
        EXPECT_EQ(err, "");
        return out;
    }
    // Declared ahead of the pointers and the context, so it is destroyed after them.
    eng::World world;
    eng::GameObject* menu;
    UiHandler* handler;
    eng::GameObject* panel;
    IdContext ctx;
};

TEST_F(Widgets, BindingsRunInOrderWithTheirFixedArguments) {
    auto& button = world.create_object("Go").add_component<eng::Button>();
    // The failing entry sits in the middle on purpose: the three entries after it can only take
    // effect if the exception is contained.
    button.on_click = bindings(json::parse(R"([
        {"target": "#menu:UiHandler", "op": "Press"},
        {"target": "#menu:UiHandler", "op": "Level", "arg": 3},
        {"target": "#menu:UiHandler", "op": "Fail"},
        {"target": "#menu:UiHandler", "op": "Scene", "arg": "Mode1"},
        {"target": "#menu:UiHandler", "op": "Pick", "arg": "#panel"},
        {"set_active": "#panel", "value": false}])"));
    // Has to exist before the click, since the message is logged while the bindings run.
    eng::LogCapture log;
    EXPECT_TRUE(button.click());
    EXPECT_THAT(handler->calls, ::testing::ElementsAre("Press", "Level 3", "Scene Mode1", "Pick Panel"));
    EXPECT_TRUE(log.contains("exception in UiHandler.Fail on \"Menu\": handler broke"))
        << "a failing handler is logged and the rest still run";
    EXPECT_FALSE(panel->active_self());

    // Dumping writes object names, not the ids used for loading: "#menu:UiHandler" comes back as
    // "Menu:UiHandler".
    json dumped = eng::FieldCodec<eng::UiBindings>::dump(button.on_click);
    EXPECT_EQ(dumped[1], json::parse(R"({"target": "Menu:UiHandler", "op": "Level", "arg": 3})"));
    EXPECT_EQ(dumped[5], json::parse(R"({"set_active": "Panel", "value": false})"));
}

TEST_F(Widgets, BindingsThatCannotWorkAreRefusedWithTheReason) {
    struct Case {
        const char* binding;
        const char* error;
    };
    // An error about one key starts with the path to that key, such as "/arg"; an error about the
    // binding as a whole has no path. The wording is compared exactly, so changing a message in
    // the loader means changing it here.
    const Case cases[] = {
        {R"({"target": "#menu:UiHandler", "op": "Jump"})", "/op: UiHandler has no operation \"Jump\""},
        {R"({"target": "#menu:UiHandler", "op": "Level", "arg": "three"})", "/arg: UiHandler.Level takes an integer, got a string"},
        {R"({"target": "#menu:UiHandler", "op": "Level"})", "/arg: UiHandler.Level takes an integer, got null"},
        {R"({"target": "#menu:UiHandler", "op": "Press", "arg": 1})", "/arg: UiHandler.Press takes no argument, got an integer"},
        {R"({"target": "#menu:UiHandler", "op": "Pick", "arg": "#nobody"})", "/arg: UiHandler.Pick takes an object: no object with id \"nobody\""},
        {R"({"target": "#menu", "op": "Press"})", "/target: expected a component reference \"#id:Type\", got a string"},
        {R"({"target": "#ghost:UiHandler", "op": "Press"})", "/target: no object with id \"ghost\""},
        {R"({"target": "#panel:UiHandler", "op": "Press"})", "/target: object \"panel\" has no UiHandler component"},
        {R"({"target": "#menu:UiHandler"})", "/op: missing: the name of an operation"},
        {R"({"set_active": "#panel"})", "/value: missing: true or false"},
        {R"({"set_active": "#panel", "value": 1})", "/value: expected a boolean, got an integer"},
        {R"({"set_active": "#panel", "value": true, "op": "x"})", "/op: unknown key \"op\""},
        {R"({"op": "Press"})", "a binding needs \"target\" and \"op\", or \"set_active\" and \"value\""},
        {R"("Press")", "expected a binding {\"target\", \"op\", \"arg\"} or {\"set_active\", \"value\"}, got a string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.binding);
        eng::UiBinding b;
        EXPECT_EQ(eng::FieldCodec<eng::UiBinding>::load(b, json::parse(c.binding), ctx), c.error);
    }
}

TEST_F(Widgets, PlayerInputOnlyReachesWidgetsThatAreActiveAndInteractable) {
    auto& holder = world.create_object("Holder");
    auto& object = world.create_object("Widgets", &holder.transform());
    auto& button = object.add_component<eng::Button>();
    auto& toggle = object.add_component<eng::Toggle>();
    auto& slider = object.add_component<eng::Slider>();
    auto press = bindings(json::parse(R"([{"target": "#menu:UiHandler", "op": "Press"}])"));
    // All three widgets get the same binding, so one accepted input on each makes three recorded
    // calls. That count must still be three at the end, after all the refused inputs.
    button.on_click = toggle.on_value_changed = slider.on_value_changed = press;

    EXPECT_TRUE(button.click());
    EXPECT_TRUE(toggle.toggle());
    EXPECT_TRUE(toggle.is_on);
    EXPECT_TRUE(slider.slide(0.5f));
    EXPECT_EQ(handler->calls.size(), 3u);

    button.interactable = toggle.interactable = slider.interactable = false;
    EXPECT_FALSE(button.click());
    EXPECT_FALSE(toggle.toggle());
    EXPECT_FALSE(slider.slide(0.9f));
    button.interactable = toggle.interactable = slider.interactable = true;
    // Only the parent is switched off; the widgets' own flags stay as they were.
    holder.set_active(false);
    EXPECT_FALSE(button.click()) << "a parent switched off hides the button from the player";
    EXPECT_FALSE(toggle.toggle());
    EXPECT_FALSE(slider.slide(0.9f));
    // The parent is switched back on first, so that the disabled component is the sole reason for
    // the next refusal.
    holder.set_active(true);
    button.set_enabled(false);
    EXPECT_FALSE(button.click());
    EXPECT_EQ(handler->calls.size(), 3u);
    EXPECT_TRUE(toggle.is_on);
    EXPECT_FLOAT_EQ(slider.value, 0.5f);
}

// A modal panel on screen takes every press: widgets outside it (the HUD under a result panel,
// a dialog under a second dialog) cannot be pressed until it closes.
TEST_F(Widgets, OnlyTheTopmostModalAndItsContentsTakePresses) {
    // A null parent puts the button at the root, outside both modals.
    auto make_button = [&](const char* name, eng::GameObject* parent) {
        auto& o = world.create_object(name, parent ? &parent->transform() : nullptr);
        o.add_component<eng::RectTransform>();
        return &o.add_component<eng::Button>();
    };
    eng::Button* hud = make_button("Pause", nullptr);
    auto& result = world.create_object("ResultPanel");
    result.add_component<eng::RectTransform>().modal = true;
    eng::Button* home = make_button("Home", &result);
    auto& dialog = world.create_object("Dialog");
    dialog.add_component<eng::RectTransform>().modal = true;
    eng::Button* no_thanks = make_button("NoThanks", &dialog);
    // This toggle has no RectTransform, yet an open modal must block it too.
    auto& level_toggle = world.create_object("Toggle").add_component<eng::Toggle>();

    EXPECT_EQ(eng::topmost_modal(world), dialog.get_component<eng::RectTransform>());
    EXPECT_TRUE(no_thanks->clickable());
    EXPECT_FALSE(home->clickable()) << "a modal under another modal waits";
    EXPECT_FALSE(hud->clickable());
    EXPECT_FALSE(level_toggle.toggle());

    // With the dialog hidden, the result panel becomes the topmost modal: its own button wakes up,
    // while the HUD still waits.
    dialog.set_active(false);
    EXPECT_TRUE(home->clickable());
    EXPECT_FALSE(hud->click()) << "the HUD stays dead under the result panel";
    result.set_active(false);
    EXPECT_EQ(eng::topmost_modal(world), nullptr);
    EXPECT_TRUE(hud->clickable());
    EXPECT_TRUE(level_toggle.clickable());
}

// With a range of 0 to 10, 25 becomes 10 (first call), 12 also becomes 10 (no call) and -3 becomes
// 0 (second call), hence two calls in all.
TEST_F(Widgets, SliderClampsAndReportsOnlyChanges) {
    auto& slider = world.create_object("S").add_component<eng::Slider>();
    slider.min_value = 0;
    slider.max_value = 10;
    slider.on_value_changed = bindings(json::parse(R"([{"target": "#menu:UiHandler", "op": "Press"}])"));
    slider.set_value(25);
    EXPECT_FLOAT_EQ(slider.value, 10);
    slider.set_value(12);  // clamps to the same value: no change
    slider.set_value(-3);
    EXPECT_FLOAT_EQ(slider.value, 0);
    EXPECT_EQ(handler->calls.size(), 2u);

    auto& image = world.create_object("I").add_component<eng::Image>();
    image.set_fill_amount(1.7f);
    EXPECT_FLOAT_EQ(image.fill_amount, 1);
    image.set_fill_amount(-0.2f);
    EXPECT_FLOAT_EQ(image.fill_amount, 0);
}

// The parent's bottom right corner is at (500, 250). The offset of -10 puts the label's pivot at
// (490, 240), and as that pivot is its own bottom right corner, taking off the 80 by 20 size gives
// a top left of (410, 220).
TEST_F(Widgets, RectsNestInsideTheirParentsFromTheTopLeft) {
    auto& panel_object = world.create_object("Panel");
    auto& outer = panel_object.add_component<eng::RectTransform>();
    outer.anchor = {0, 0};
    outer.pivot = {0, 0};
    outer.position = {100, 50};
    outer.size = {400, 200};
    auto& inner = world.create_object("Label", &panel_object.transform()).add_component<eng::RectTransform>();
    inner.anchor = {1, 1};
    inner.pivot = {1, 1};
    inner.position = {-10, -10};
    inner.size = {80, 20};
    auto r = inner.screen_rect({1280, 720});
    EXPECT_FLOAT_EQ(r.x, 100 + 400 - 10 - 80);
    EXPECT_FLOAT_EQ(r.y, 50 + 200 - 10 - 20);
    EXPECT_FLOAT_EQ(r.width, 80);
    // An untouched rect is expected in the middle of the screen: the halves of 50 and 15 match a
    // default size of 100 by 30.
    auto centred = world.create_object("C").add_component<eng::RectTransform>().screen_rect({1280, 720});
    EXPECT_FLOAT_EQ(centred.x, 640 - 50);
    EXPECT_FLOAT_EQ(centred.y, 360 - 15);
}

// Draws in immediate mode: a button call both draws the control and returns whether it was clicked
// in this pass. On an 800 by 600 screen the buttons start at x 350 and 450, and the label at (400,
// 550).
class GuiDrawer : public eng::Behaviour {
public:
    int back = 0, next = 0;
    void gui() override {
        float w = static_cast<float>(eng::gui::screen_width());
        if (eng::gui::button({w * 0.5f - 50, 5, 50, 50}, "<<")) ++back;
        if (eng::gui::button({w * 0.5f + 50, 5, 50, 50}, ">>")) ++next;
        eng::gui::label({w * 0.5f, static_cast<float>(eng::gui::screen_height()) - 50, 300, 50}, "help");
    }
};

TEST(HeadlessGui, RecordsEachPassAndClicksTheRequestedCaptionOnce) {
    eng::World world;
    auto& gui = world.add_system(std::make_unique<eng::HeadlessGui>(800, 600));
    auto& drawer = world.create_object("Drawer").add_component<GuiDrawer>();
    world.step(1.0 / 60);
    // ASSERT stops the test here on a wrong count, before the indexing below could run past the
    // end.
    ASSERT_EQ(gui.last_pass().size(), 3u);
    EXPECT_EQ(gui.last_pass()[0].rect, (eng::gui::Rect{350, 5, 50, 50}));
    EXPECT_EQ(gui.last_pass()[2].rect, (eng::gui::Rect{400, 550, 300, 50}));

    // The first step serves the requests and the second shows that a served one does not click
    // again. A caption that was not found still counts as finished, with done false and the button
    // captions that were on offer; the label's text is not among them.
    gui.click_next_pass(">>");
    gui.click_next_pass("Missing");
    world.step(1.0 / 60);
    world.step(1.0 / 60);
    EXPECT_EQ(drawer.next, 1) << "a request clicks in one pass only";
    EXPECT_EQ(drawer.back, 0);
    ASSERT_EQ(gui.finished_clicks().size(), 2u);
    EXPECT_TRUE(gui.finished_clicks()[0].done);
    EXPECT_FALSE(gui.finished_clicks()[1].done);
    EXPECT_THAT(gui.finished_clicks()[1].captions_seen, ::testing::ElementsAre("<<", ">>"));

    nlohmann::json dump = world.dump_state();
    EXPECT_EQ(dump["gui"]["screen"], nlohmann::json::array({800, 600}));
    EXPECT_EQ(dump["gui"]["controls"][2]["text"], "help");
}

TEST(HeadlessGui, WithoutABackendNothingIsClicked) {
    // Clears the backend explicitly, so the result does not depend on what an earlier test
    // installed. Without one, calls return false or zero instead of failing.
    eng::gui::set_backend(nullptr);
    EXPECT_FALSE(eng::gui::button({0, 0, 10, 10}, "x"));
    EXPECT_EQ(eng::gui::screen_width(), 0);
}

}  // namespace
