/*
 * Checks the UI's arithmetic without opening a window: scaling between window pixels and layout
 * units, anchored rects, which widget lies under a point, what presses and drags do, and whether
 * level goals fit their box. A rect is resolved in layout units by screen_rect and then turned
 * into pixels by to_window; the goal test takes the same path and measures text in real fonts. The
 * pointer tests share a fixture that builds a fresh scene for each test and read the outcome from
 * marker objects, the toggle and the slider. Text can be measured once an ImGui context exists and
 * its font atlas is built.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <imgui.h>

#include <cfloat>
#include <string>

#include "app/app.hpp"
#include "app/window/ui_fonts.hpp"
#include "app/window/ui_painter.hpp"
#include "game/flow/levelgoal.hpp"
#include "support/scratch_dir.hpp"

#include "app/window/ui_hit_test.hpp"
#include "engine/ui/ui_pointers.hpp"
#include "app/window/ui_scale.hpp"
#include "platform/ui.hpp"
#include "platform/world.hpp"

namespace {

using app::window::UiScale;
using eng::RectTransform;
using eng::vec2;

// The checks are non-fatal, so one bad rect reports each side that is off, not just the first.
void expect_rect(const RectTransform::Rect& r, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.width, w);
    EXPECT_FLOAT_EQ(r.height, h);
}

TEST(UiScale, OneFactorForBothAxesAndTheExtraRoomGoesToTheLayout) {
    struct Case {
        int width, height;
        float factor, layout_w, layout_h;
    };
    // The expected factor is the smaller of width / 1280 and height / 720, and the layout size is
    // the window divided by it. For 1920x1440 that is min(1.5, 2) = 1.5, giving a layout of
    // 1280x960: the spare height becomes layout room instead of stretching anything.
    for (const Case& c : {Case{1280, 720, 1, 1280, 720}, Case{2560, 1440, 2, 1280, 720}, Case{640, 360, 0.5f, 1280, 720},
                          Case{1920, 720, 1, 1920, 720}, Case{1280, 1440, 1, 1280, 1440},
                          Case{2560, 720, 1, 2560, 720}, Case{1920, 1440, 1.5f, 1280, 960}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        UiScale scale(c.width, c.height);
        EXPECT_FLOAT_EQ(scale.factor(), c.factor);
        EXPECT_FLOAT_EQ(scale.text_scale(), c.factor);
        EXPECT_FLOAT_EQ(scale.layout_size().x, c.layout_w);
        EXPECT_FLOAT_EQ(scale.layout_size().y, c.layout_h);
        expect_rect(scale.to_window({100, 50, 200, 30}), 100 * c.factor, 50 * c.factor, 200 * c.factor, 30 * c.factor);
        // The way back divides by the same factor, so a pointer position in pixels lands on the
        // layout point that was drawn there.
        vec2 back = scale.to_reference({100 * c.factor, 50 * c.factor});
        EXPECT_FLOAT_EQ(back.x, 100);
        EXPECT_FLOAT_EQ(back.y, 50);
    }
}

// Anchored widgets on a wide and on a tall window: corners stay in their corners at their own
// size and shape, a stretched panel fills the window, and a centred dialog stays centred.
TEST(UiScale, AnchorsPlaceWidgetsOnAnyWindowWithoutStretchingThem) {
    eng::World world;
    // Leaves anchor_max alone; the widgets that stretch set it themselves after the call. The
    // parent is passed as an object because create_object wants its transform.
    auto make = [&](const char* name, vec2 anchor, vec2 pivot, vec2 position, vec2 size, eng::GameObject* parent = nullptr) {
        auto& o = world.create_object(name, parent ? &parent->transform() : nullptr);
        auto& rt = o.add_component<RectTransform>();
        rt.anchor = anchor;
        rt.pivot = pivot;
        rt.position = position;
        rt.size = size;
        return &rt;
    };
    RectTransform* canvas = make("Canvas", {0, 0}, {0, 0}, {0, 0}, {0, 0});
    // Anchors at opposite corners with a size of zero make the canvas exactly as big as the
    // layout, so its children's anchors are fractions of the whole screen.
    canvas->anchor_max = {1, 1};
    auto* canvas_object = &canvas->game_object();
    // Anchor and pivot both sit at the top right, so the right edge is 10 units in from the
    // window's edge and the left edge 10 + 70 = 80 units in.
    RectTransform* pause = make("Pause", {1, 0}, {1, 0}, {-10, 10}, {70, 70}, canvas_object);
    RectTransform* dialog = make("Dialog", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {520, 400}, canvas_object);
    RectTransform* strip = make("Strip", {0, 1}, {0, 1}, {0, 0}, {0, 160}, canvas_object);
    strip->anchor_max = {1, 1};
    // Between stretched anchors the size is added to the anchored span, so -40 makes the rect 40
    // units smaller each way. The pivot set to the middle below shares that out as 20 units per
    // side.
    RectTransform* inset = make("Inset", {0, 0}, {0, 0}, {0, 0}, {-40, -40}, canvas_object);
    inset->anchor_max = {1, 1};
    inset->pivot = {0.5f, 0.5f};

    struct Case {
        int width, height;
    };
    for (const Case& c : {Case{1280, 720}, Case{1920, 720}, Case{1280, 1024}, Case{2560, 1440}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        UiScale scale(c.width, c.height);
        vec2 layout = scale.layout_size();
        // The order matters: screen_rect needs the layout size, not the window's, and its result
        // is in layout units until to_window multiplies it by the factor.
        auto window = [&](RectTransform* rt) { return scale.to_window(rt->screen_rect(layout)); };
        float f = scale.factor();
        expect_rect(window(canvas), 0, 0, static_cast<float>(c.width), static_cast<float>(c.height));
        // At 2560x1440 the factor is 2, so the button is expected at 2560 - 160 = 2400, 20 and is
        // 140 pixels square.
        expect_rect(window(pause), c.width - 80 * f, 10 * f, 70 * f, 70 * f);
        expect_rect(window(dialog), c.width / 2.0f - 260 * f, c.height / 2.0f - 200 * f, 520 * f, 400 * f);
        expect_rect(window(strip), 0, c.height - 160 * f, static_cast<float>(c.width), 160 * f);
        expect_rect(window(inset), 20 * f, 20 * f, c.width - 40 * f, c.height - 40 * f);
    }
}

TEST(UiScale, AMinimisedWindowKeepsEveryNumberFinite) {
    // A plain 0 / 1280 would give a factor of 0, and dividing a pointer position by it would give
    // infinity.
    UiScale scale(0, 0);
    vec2 p = scale.to_reference({10, 10});
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    EXPECT_GT(scale.text_scale(), 0);
}

// With half-open edges, two widgets that share a border cannot both claim a point on it. Here x
// runs from 10 up to but not including 40, and y from 20 up to but not including 60.
TEST(UiScale, RectsContainTheirTopLeftEdgeButNotTheirBottomRight) {
    RectTransform::Rect r{10, 20, 30, 40};
    EXPECT_TRUE(app::window::contains(r, {10, 20}));
    EXPECT_TRUE(app::window::contains(r, {39.9f, 59.9f}));
    EXPECT_FALSE(app::window::contains(r, {40, 30}));
    EXPECT_FALSE(app::window::contains(r, {20, 60}));
    EXPECT_FALSE(app::window::contains(r, {9.9f, 30}));
}

// A small screen of widgets laid out on the reference screen:
//   Panel (image, 0,0 400x400)
//     Play (button 20,20 200x60) with a Label child (text) and a Lock child (image)
//     Toggle (20,100 60x60), Volume (slider 20,200 200x40, 0..10)
//   Back (button 100,30 200x60), drawn after Panel and overlapping Play
//   Overlay (image 600,0 300x300) over Under (button 650,50 100x100), Overlay drawn last
class WidgetsUnderPointer : public ::testing::Test {
protected:
    WidgetsUnderPointer() {
        panel = &object("Panel", nullptr, {0, 0}, {400, 400});
        panel->add_component<eng::Image>().color = {0, 0, 0, 0.5f};
        play_object = &object("Play", panel, {20, 20}, {200, 60});
        play = &play_object->add_component<eng::Button>();
        // The markers start active and a click switches them off, so a marker shows that a click
        // happened but cannot count clicks. They have no RectTransform and stay out of the drawn
        // widgets.
        play->on_click.push_back(switch_off(play_marker = &world.create_object("PlayMarker")));
        object("Label", play_object, {0, 0}, {200, 60}).add_component<eng::Text>().text = "Play";
        // Label and Lock cover the whole button and are drawn after it, yet the tests expect a
        // press at 40,40 to reach Play: a button's own children do not block it.
        object("Lock", play_object, {0, 0}, {200, 60}).add_component<eng::Image>().color = {0, 0, 0, 0.7f};
        toggle = &object("Toggle", panel, {20, 100}, {60, 60}).add_component<eng::Toggle>();
        auto& volume_object = object("Volume", panel, {20, 200}, {200, 40});
        volume = &volume_object.add_component<eng::Slider>();
        volume->max_value = 10;
        back_object = &object("Back", nullptr, {100, 30}, {200, 60});
        back = &back_object->add_component<eng::Button>();
        back->on_click.push_back(switch_off(back_marker = &world.create_object("BackMarker")));
        under = &object("Under", nullptr, {650, 50}, {100, 100}).add_component<eng::Button>();
        overlay = &object("Overlay", nullptr, {600, 0}, {300, 300});
        overlay->add_component<eng::Image>().color = {1, 1, 1, 0.3f};
        world.step(0);
    }

    // Top-left anchored and pivoted, so `position` is the rect's corner inside its parent.
    eng::GameObject& object(std::string name, eng::GameObject* parent, vec2 position, vec2 size) {
        auto& o = world.create_object(std::move(name), parent ? &parent->transform() : nullptr);
        auto& rt = o.add_component<RectTransform>();
        rt.anchor = {0, 0};
        rt.pivot = {0, 0};
        rt.position = position;
        rt.size = size;
        return o;
    }
    static eng::UiBinding switch_off(eng::GameObject* target) {
        eng::UiBinding binding;
        binding.set_active_target = eng::ObjectRef(target);
        binding.set_active_value = false;
        return binding;
    }
    // Gives null both where nothing lies under the point and where something that cannot be
    // pressed is in the way.
    const eng::Component* widget_at(vec2 p) { return app::window::widget_at(world, p).widget(); }

    // The pointers below refer to objects in this world, so a test that destroys one must not use
    // its pointer afterwards.
    eng::World world;
    eng::GameObject *panel, *play_object, *back_object, *overlay, *play_marker, *back_marker;
    eng::Button *play, *back, *under;
    eng::Toggle* toggle;
    eng::Slider* volume;
};

TEST_F(WidgetsUnderPointer, DrawOrderIsParentsBeforeChildrenInSceneOrder) {
    std::vector<std::string> names;
    for (auto* o : app::window::ui_draw_order(world)) names.push_back(o->name());
    // The two markers are missing from the list although they are in the world.
    EXPECT_EQ(names, (std::vector<std::string>{"Panel", "Play", "Label", "Lock", "Toggle", "Volume", "Back", "Under",
                                               "Overlay"}));
    toggle->game_object().set_active(false);
    // Switching off a parent takes its whole subtree out of the order, though the children's own
    // flags are untouched.
    panel->set_active(false);
    names.clear();
    for (auto* o : app::window::ui_draw_order(world)) names.push_back(o->name());
    EXPECT_EQ(names, (std::vector<std::string>{"Back", "Under", "Overlay"}));
}

TEST_F(WidgetsUnderPointer, TheTopmostPressableWidgetTakesThePoint) {
    struct Case {
        const char* what;
        vec2 point;
        const eng::Component* expected;
    };
    // Play covers x 20 to 220 and Back x 100 to 300, so 40,40 meets Play alone while 150,50 lies
    // in both and goes to Back, drawn later. At 700,100 Overlay lies over Under and is not its
    // child, so it blocks the press.
    for (const Case& c : {Case{"a button alone", {40, 40}, play}, Case{"a later button on top", {150, 50}, back},
                          Case{"a toggle", {50, 130}, toggle}, Case{"a slider", {100, 220}, volume},
                          Case{"the panel's bare image", {300, 300}, nullptr},
                          Case{"an image drawn over a button", {700, 100}, nullptr},
                          Case{"empty screen", {1000, 600}, nullptr}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(widget_at(c.point), c.expected);
    }
}

TEST_F(WidgetsUnderPointer, HiddenOrDisabledWidgetsLetThePointThroughAndDeadOnesBlockIt) {
    back_object->set_active(false);
    EXPECT_EQ(widget_at({150, 50}), play) << "an inactive widget is not on screen";
    back_object->set_active(true);
    back->set_enabled(false);
    EXPECT_EQ(widget_at({150, 50}), play) << "a disabled button component is no button";
    back->set_enabled(true);
    // Unlike the two cases before, the button is still drawn, so the search must stop at it rather
    // than fall through to Play.
    back->interactable = false;
    EXPECT_EQ(widget_at({150, 50}), nullptr) << "a greyed-out button on top swallows the press";
    EXPECT_EQ(widget_at({40, 40}), play) << "but only where it lies";
    overlay->set_active(false);
    EXPECT_EQ(widget_at({700, 100}), under);
}

TEST_F(WidgetsUnderPointer, RectsFollowTheirParents) {
    panel->get_component<RectTransform>()->position = {500, 300};
    EXPECT_EQ(widget_at({40, 40}), nullptr);
    EXPECT_EQ(widget_at({540, 340}), play);
    auto target = app::window::widget_at(world, {540, 340});
    // Play's own position of 20,20 is added to the panel's new 500,300. The target carries the
    // resolved rect.
    expect_rect(target.rect, 520, 320, 200, 60);
}

TEST_F(WidgetsUnderPointer, PressingClicksFlipsOrSlidesAsThePlayerWould) {
    EXPECT_TRUE(app::window::press(app::window::widget_at(world, {40, 40}), {40, 40}));
    EXPECT_FALSE(play_marker->active_self());
    EXPECT_TRUE(back_marker->active_self());

    EXPECT_TRUE(app::window::press(app::window::widget_at(world, {50, 130}), {50, 130}));
    EXPECT_TRUE(toggle->is_on);

    EXPECT_TRUE(app::window::press(app::window::widget_at(world, {70, 220}), {70, 220}));
    // The slider starts at x 20 and is 200 wide, so x 70 is a quarter of the way: 0.25 * 10 = 2.5.
    EXPECT_FLOAT_EQ(volume->value, 2.5f);
    // An empty target, as found over bare screen, must report that nothing was pressed.
    EXPECT_FALSE(app::window::press({}, {0, 0}));
}

TEST(SliderValueAt, MapsAcrossTheRectAndClampsAtTheEnds) {
    eng::Slider slider;
    slider.min_value = -1;
    slider.max_value = 3;
    RectTransform::Rect r{100, 0, 200, 20};
    struct Case {
        float x, value;
    };
    // The value is min + share * (max - min): x 150 is a quarter across, so -1 + 0.25 * 4 = 0.
    // Points at 50 and 900 lie outside the rect and clamp to the ends.
    for (const Case& c : {Case{100, -1}, Case{300, 3}, Case{200, 1}, Case{150, 0}, Case{50, -1}, Case{900, 3}})
        EXPECT_FLOAT_EQ(app::window::slider_value_at(slider, r, {c.x, 10}), c.value) << "x " << c.x;
    // A width of zero would mean dividing by zero, so the minimum is expected even though the
    // point is right of the rect.
    EXPECT_FLOAT_EQ(app::window::slider_value_at(slider, {100, 0, 0, 20}, {150, 10}), -1) << "a zero-width slider";
}

constexpr eng::UiPointers::Id mouse = eng::UiPointers::mouse;

TEST_F(WidgetsUnderPointer, APointerPressesAButtonOnlyWhenLetGoOverIt) {
    eng::UiPointers pointer;
    pointer.down(world, mouse, {40, 40});
    EXPECT_TRUE(play_marker->active_self()) << "nothing happens before the button is let go";
    pointer.up(world, mouse, {500, 500});
    EXPECT_TRUE(play_marker->active_self()) << "sliding off cancels";

    pointer.down(world, mouse, {500, 500});
    pointer.up(world, mouse, {40, 40});
    EXPECT_TRUE(play_marker->active_self()) << "going down elsewhere presses nothing";

    pointer.down(world, mouse, {40, 40});
    // Down and up need not be at the same point, just over the same widget.
    pointer.up(world, mouse, {45, 45});
    EXPECT_FALSE(play_marker->active_self());
    EXPECT_TRUE(back_marker->active_self());

    pointer.down(world, mouse, {50, 130});
    pointer.up(world, mouse, {50, 130});
    pointer.down(world, mouse, {50, 130});
    pointer.up(world, mouse, {50, 130});
    EXPECT_FALSE(toggle->is_on) << "two taps flip twice";
}

TEST_F(WidgetsUnderPointer, ASliderFollowsThePointerFromDownToUp) {
    eng::UiPointers pointer;
    pointer.down(world, mouse, {20, 220});
    EXPECT_TRUE(pointer.dragging_slider());
    EXPECT_FLOAT_EQ(volume->value, 0);
    pointer.move(world, mouse, {120, 500});  // off the slider but still held
    // Only x counts during a drag: (120 - 20) / 200 * 10 = 5, whatever the height of the pointer.
    EXPECT_FLOAT_EQ(volume->value, 5);
    // Letting go does not set the value: x 170 would be 7.5, but the 5 from the last move is
    // expected to stay.
    pointer.up(world, mouse, {170, 220});
    EXPECT_FALSE(pointer.dragging_slider());
    pointer.move(world, mouse, {220, 220});
    EXPECT_FLOAT_EQ(volume->value, 5) << "a let-go slider no longer follows";
}

TEST_F(WidgetsUnderPointer, AWidgetDestroyedWhileHeldIsForgotten) {
    eng::UiPointers pointer;
    pointer.down(world, mouse, {20, 220});
    // The pointer still holds the slider here, so the next move must notice that it is gone
    // instead of writing to it.
    world.destroy(volume->game_object());
    world.step(0);
    pointer.move(world, mouse, {120, 220});
    EXPECT_FALSE(pointer.dragging_slider());

    pointer.down(world, mouse, {40, 40});
    world.destroy(*play_object);
    world.step(0);
    pointer.up(world, mouse, {40, 40});
    // The marker is a separate root object, so it outlives the button and can still show that no
    // click fired.
    EXPECT_TRUE(play_marker->active_self());
}

// The level's goal is one line on the HUD: every goal a level scene can show fits its box in the
// window's real font, at a desktop window and at the phone and tablet screens, or it wraps and
// runs into the kill feed below it.
// The fonts as the window bakes them, without a window.
class WindowFonts {
public:
    // The fonts are loaded in the body because the member fonts is declared before context_ and so
    // is initialised before any context exists. Building the atlas fills in the glyph widths that
    // measuring needs; no texture has to be uploaded.
    WindowFonts() : context_(ImGui::CreateContext()) {
        fonts = app::window::UiFonts::load();
        ImGui::GetIO().Fonts->Build();
    }
    // The context owns its font atlas, so the ImFont pointers in fonts are dead once this has run.
    // A copy would destroy the same context twice, hence the deleted copying.
    ~WindowFonts() { ImGui::DestroyContext(context_); }
    WindowFonts(const WindowFonts&) = delete;
    WindowFonts& operator=(const WindowFonts&) = delete;
    app::window::UiFonts fonts;

private:
    ImGuiContext* context_;
};

// The goal's box gets its wrapped lines, and each of them, within its width and height.
bool fits(ImFont* font, float size, const eng::RectTransform::Rect& box, const std::string& text) {
    const auto lines = app::window::UiPainter::wrapped_lines(font, size, box.width, text);
    // Each line is measured with no width limit and no wrapping, so the verdict does not rest on
    // the wrapping alone. The end pointer is passed because a string_view need not end in a zero.
    for (std::string_view line : lines)
        if (font->CalcTextSizeA(size, FLT_MAX, 0, line.data(), line.data() + line.size()).x > box.width) return false;
    // Exactly one line is accepted: two lines fail even in a box tall enough for both, and so does
    // a result with no lines.
    return lines.size() == 1 && app::window::UiPainter::line_height(size) <= box.height;
}

TEST(HudGoalText, AShortGoalFitsAndOneThatWrapsDoesNot) {
    WindowFonts window;
    const eng::RectTransform::Rect box{0, 0, 420, 40};
    EXPECT_TRUE(fits(window.fonts.small, 18, box, "Reach the finish"));
    EXPECT_FALSE(fits(window.fonts.small, 18, box, "Reach the finish, not the red gate, or destroy 10 enemies"));
    EXPECT_FALSE(fits(window.fonts.small, 18, {0, 0, 420, 12}, "Reach the finish")) << "taller than its box";
}

class HudGoalTextOf : public ::testing::TestWithParam<const char*> {};

TEST_P(HudGoalTextOf, EveryLevelsGoalFitsOnOneLineOfItsBox) {
    WindowFonts window;
    test_support::ScratchDir data("tr-hud-goal");
    app::Options options;
    options.headless = true;
    // A scratch data folder keeps the game from reading or changing a player's own data.
    options.data_dir = data.path();
    app::Game game(options);
    ASSERT_TRUE(game.boot());
    ASSERT_TRUE(game.world().load_scene(GetParam()));
    game.step_headless();
    const eng::GameObject* goal = game.world().find_path("Canvas/Goal");
    ASSERT_TRUE(goal);
    const auto* text = goal->get_component<eng::Text>();
    const auto* rect = goal->get_component<eng::RectTransform>();
    const auto* goals = goal->get_component<levelgoal>();
    ASSERT_TRUE(text && rect && goals);
    // With an empty list the loops below would check nothing and the test would pass.
    ASSERT_FALSE(goals->goals.empty());

    struct Screen {
        int width, height;
    };
    // The factors are 1, 1.5, 1.5 and 1.6; 2340x1080 takes its factor from the height and
    // 2048x1536 from the width.
    for (Screen s : {Screen{1280, 720}, Screen{2340, 1080}, Screen{1920, 1080}, Screen{2048, 1536}}) {
        SCOPED_TRACE(fmt::format("{}x{}", s.width, s.height));
        const app::window::UiScale scale(s.width, s.height);
        // The text size and the box must both be in window pixels before they are compared;
        // for_size then picks the font for that pixel size.
        const float size = static_cast<float>(text->font_size) * scale.text_scale();
        const auto box = scale.to_window(rect->screen_rect(scale.layout_size()));
        for (const std::string& line : goals->goals)
            EXPECT_TRUE(fits(window.fonts.for_size(size), size, box, line))
                << '"' << line << "\" does not fit on one line of " << box.width << " x " << box.height << " at " << size
                << " px";
    }
}

// Scenes are listed by hand, so a new level scene is checked only once its name is added here.
INSTANTIATE_TEST_SUITE_P(LevelScenes, HudGoalTextOf, ::testing::Values("Mode1", "Mode2", "Mode3"));

}  // namespace
