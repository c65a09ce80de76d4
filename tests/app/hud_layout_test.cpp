// The buttons of a level scene that can be on screen together never cover one another and stay
// inside the window, on a 16:9, a wide and a tall window and on phone screens: a press meant for
// one button would otherwise land on another, or on nothing. On a phone the edges are not safe
// either (rounded corners, a camera cut-out), so nothing pressable sits within 3% of the short
// side of an edge; the driving buttons stay big enough for a thumb and the text big enough to read.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "engine/ui/turn_notice.hpp"
#include "engine/ui/ui_scale.hpp"
#include "platform/ui.hpp"
#include "platform/vehicles.hpp"
#include "support/scratch_dir.hpp"

namespace {

struct Window {
    int width, height;
    bool phone = false;  // its edges are not safe
};

// Desktop shapes (16:9, a wide and a tall window) and phone and tablet screens: 19.5:9, full HD,
// HD and 4:3.
constexpr Window desktop_windows[] = {{1280, 720}, {1920, 720}, {1280, 1024}};
constexpr Window phone_screens[] = {{2340, 1080, true}, {1920, 1080, true}, {1280, 720, true}, {2048, 1536, true}};

std::vector<Window> every_landscape_window() {
    std::vector<Window> all(std::begin(desktop_windows), std::end(desktop_windows));
    all.insert(all.end(), std::begin(phone_screens), std::end(phone_screens));
    return all;
}

// A window as the layout sees it: its size in layout pixels and the safe margin in them (none on
// a desktop window, where the whole window is safe).
struct LayoutScreen {
    Window window;
    eng::vec2 size;
    float factor;
    float margin;
};

LayoutScreen layout_of(Window w) {
    eng::UiScale scale(w.width, w.height);
    const float margin = w.phone ? eng::TurnNotice::safe_margin * static_cast<float>(std::min(w.width, w.height)) : 0;
    return {w, scale.layout_size(), scale.factor(), margin / scale.factor()};
}

bool inside_safe_area(const eng::RectTransform::Rect& r, const LayoutScreen& s) {
    return r.x >= s.margin && r.y >= s.margin && r.x + r.width <= s.size.x - s.margin &&
           r.y + r.height <= s.size.y - s.margin;
}

bool pressable(const eng::GameObject& o) {
    return o.get_component<eng::RectTransform>() &&
           (o.get_component<eng::Button>() || o.get_component<eng::Toggle>() || o.get_component<eng::Slider>());
}

struct BootedScene {
    test_support::ScratchDir data{"tr-hud-layout"};
    std::unique_ptr<app::Game> game;

    explicit BootedScene(const char* scene) {
        app::Options options;
        options.headless = true;
        options.data_dir = data.path();
        game = std::make_unique<app::Game>(options);
        if (!game->boot() || !game->world().load_scene(scene)) return;
        game->step_headless();
    }
    eng::World& world() { return game->world(); }
};

// The modal panel a widget sits in, or null for the level's own screen: only widgets of the same
// one are ever pressed together.
const eng::GameObject* modal_of(const eng::GameObject& o) {
    for (const eng::Transform* t = &o.transform(); t; t = t->parent())
        if (auto* rt = t->game_object().get_component<eng::RectTransform>(); rt && rt->modal) return &t->game_object();
    return nullptr;
}

bool overlap(const eng::RectTransform::Rect& a, const eng::RectTransform::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

class HudLayout : public ::testing::TestWithParam<const char*> {};

TEST_P(HudLayout, TheButtonsShownTogetherNeverOverlapAndStayOnScreen) {
    test_support::ScratchDir data("tr-hud-layout");
    app::Options options;
    options.headless = true;
    options.data_dir = data.path();
    app::Game game(options);
    eng::World& world = game.world();
    ASSERT_TRUE(game.boot());
    ASSERT_TRUE(world.load_scene(GetParam()));
    game.step_headless();
    ASSERT_EQ(world.scene_name(), GetParam());

    std::map<const eng::GameObject*, std::vector<const eng::Button*>> groups;
    for (const auto& o : world.objects())
        if (const auto* b = o->get_component<eng::Button>(); b && !o->destroyed() && o->get_component<eng::RectTransform>())
            groups[modal_of(*o)].push_back(b);
    ASSERT_GE(groups[nullptr].size(), std::string(GetParam()) == "FreeMode" ? 8u : 10u) << "the level screen's own buttons";
    const auto* fire = world.find_path("Canvas/Controls/Fire");
    const auto* rocket = world.find_path("Canvas/Controls/Rocket");
    ASSERT_TRUE(fire && rocket);
    EXPECT_TRUE(fire->active_in_hierarchy() && rocket->active_in_hierarchy());

    // The window scales by one factor and gives the extra room to the anchors, so a layout is
    // never smaller than 1280x720.
    for (Window w : every_landscape_window()) {
        SCOPED_TRACE(fmt::format("{}x{}{}", w.width, w.height, w.phone ? " phone" : ""));
        const LayoutScreen screen = layout_of(w);
        const eng::vec2 layout = screen.size;
        for (const auto& [modal, buttons] : groups)
            for (std::size_t i = 0; i < buttons.size(); ++i) {
                const auto& a = buttons[i]->game_object();
                const auto ra = a.get_component<eng::RectTransform>()->screen_rect(layout);
                EXPECT_TRUE(inside_safe_area(ra, screen)) << a.path() << " comes within " << screen.margin
                                                          << " layout pixels of an edge: " << ra.x << ", " << ra.y
                                                          << ", " << ra.width << " x " << ra.height;
                for (std::size_t j = i + 1; j < buttons.size(); ++j) {
                    const auto& b = buttons[j]->game_object();
                    EXPECT_FALSE(overlap(ra, b.get_component<eng::RectTransform>()->screen_rect(layout)))
                        << a.path() << " and " << b.path() << " overlap";
                }
            }
    }
}

INSTANTIATE_TEST_SUITE_P(LevelScenes, HudLayout, ::testing::Values("Mode1", "Mode2", "Mode3", "FreeMode"));

// The driving buttons are held by a thumb: at least 110 pixels across on a screen 1080 pixels
// tall (about 7 mm at 400 dpi), on a 19.5:9 and a 16:9 phone alike.
TEST_P(HudLayout, TheDrivingButtonsAreThumbSizedOnAPhone) {
    BootedScene booted(GetParam());
    eng::World& world = booted.world();
    ASSERT_EQ(world.scene_name(), GetParam());
    std::vector<const eng::GameObject*> driving;
    for (const auto& o : world.objects())
        if (const auto* drive = o->get_component<eng::TouchDriveButtons>())
            for (const eng::GameObject* b : {drive->left.get(), drive->right.get(), drive->accelerate.get(), drive->brake.get()})
                if (b) driving.push_back(b);
    ASSERT_EQ(driving.size(), 4u) << "left, right, accelerate and brake";
    for (Window w : phone_screens) {
        if (w.height != 1080) continue;
        SCOPED_TRACE(fmt::format("{}x{}{}", w.width, w.height, w.phone ? " phone" : ""));
        const LayoutScreen screen = layout_of(w);
        for (const auto* b : driving) {
            const auto r = b->get_component<eng::RectTransform>()->screen_rect(screen.size);
            EXPECT_GE(std::min(r.width, r.height) * screen.factor, 110.0f) << b->path();
        }
    }
}

// The screens of the menus and the shops, each as a player reaches it: the buttons pressed from
// the scene's start. Alternatives that share a place (Buy or Choose) are never on screen together,
// so a screen holds what is active on it, the panels it opened and the modal on top.
struct MenuScreen {
    const char* scene;
    std::vector<const char*> presses;
};

class MenuLayout : public ::testing::TestWithParam<MenuScreen> {};

TEST_P(MenuLayout, ItsButtonsNeverOverlapAndStayInsideTheSafeArea) {
    const MenuScreen& shown = GetParam();
    BootedScene booted(shown.scene);
    eng::World& world = booted.world();
    ASSERT_EQ(world.scene_name(), shown.scene);
    for (const char* path : shown.presses) {
        auto* object = world.find_path(path);
        ASSERT_TRUE(object) << path;
        auto* button = object->get_component<eng::Button>();
        ASSERT_TRUE(button && button->click()) << path << " cannot be pressed";
        booted.game->step_headless();
        ASSERT_EQ(world.scene_name(), shown.scene) << path << " left the screen";
    }

    std::map<const eng::GameObject*, std::vector<const eng::GameObject*>> groups;
    for (const auto& o : world.objects())
        if (!o->destroyed() && o->active_in_hierarchy() && pressable(*o)) groups[modal_of(*o)].push_back(o.get());
    ASSERT_GE(groups.size(), 1u);
    for (Window w : every_landscape_window()) {
        SCOPED_TRACE(fmt::format("{}x{}{}", w.width, w.height, w.phone ? " phone" : ""));
        const LayoutScreen screen = layout_of(w);
        for (const auto& [modal, widgets] : groups)
            for (std::size_t i = 0; i < widgets.size(); ++i) {
                const auto ra = widgets[i]->get_component<eng::RectTransform>()->screen_rect(screen.size);
                EXPECT_TRUE(inside_safe_area(ra, screen)) << widgets[i]->path() << " comes within " << screen.margin
                                                          << " layout pixels of an edge";
                for (std::size_t j = i + 1; j < widgets.size(); ++j)
                    EXPECT_FALSE(overlap(ra, widgets[j]->get_component<eng::RectTransform>()->screen_rect(screen.size)))
                        << widgets[i]->path() << " and " << widgets[j]->path() << " overlap";
            }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, MenuLayout,
    ::testing::Values(MenuScreen{"MainMenu", {}}, MenuScreen{"MainMenu", {"Canvas/MainPanel/ModeSelect"}},
                      MenuScreen{"MainMenu", {"Canvas/MainPanel/ModeSelect", "Canvas/Modes/EnvButton1"}},
                      MenuScreen{"MainMenu", {"Canvas/MainPanel/ModeSelect", "Canvas/Modes/EnvButton3"}},
                      MenuScreen{"MainMenu", {"Canvas/MainPanel/Settings"}}, MenuScreen{"Garage", {}},
                      MenuScreen{"Garage", {"Canvas/CarButtons/Select2"}},
                      MenuScreen{"Garage", {"Canvas/OpenSettings"}}, MenuScreen{"CarShop", {}},
                      MenuScreen{"CarShop", {"Canvas/Next"}}, MenuScreen{"CarShop", {"Canvas/Paint"}},
                      MenuScreen{"GunShop", {}}, MenuScreen{"GunShop", {"Canvas/Next"}}));

// Text is drawn at its font size times the window's layout factor; no line of a menu, a shop or a
// level's screen may come out under 14 pixels on any landscape window.
TEST(TextSize, EveryTextReadsAtFourteenPixelsOrMore) {
    float smallest_factor = 1e9f;
    for (Window w : every_landscape_window()) smallest_factor = std::min(smallest_factor, layout_of(w).factor);
    for (const char* scene : {"MainMenu", "Mode1", "Mode2", "Mode3", "FreeMode", "Garage", "CarShop", "GunShop"}) {
        SCOPED_TRACE(scene);
        BootedScene booted(scene);
        eng::World& world = booted.world();
        ASSERT_EQ(world.scene_name(), scene);
        int texts = 0;
        for (const auto& o : world.objects())
            if (const auto* text = o->get_component<eng::Text>(); text && !o->destroyed()) {
                ++texts;
                EXPECT_GE(static_cast<float>(text->font_size) * smallest_factor, 14.0f)
                    << o->path() << " (font size " << text->font_size << ")";
            }
        EXPECT_GT(texts, 0);
    }
}

// An upright phone gets the notice to turn it, in big enough letters inside the safe area; no
// landscape window does.
TEST(TurnNotice, OnlyAnUprightWindowAsksToBeTurnedAndItsLinesFitTheSafeArea) {
    for (Window w : every_landscape_window()) EXPECT_FALSE(eng::TurnNotice::needed(w.width, w.height));
    EXPECT_FALSE(eng::TurnNotice::needed(1000, 1000));
    for (Window w : {Window{1080, 2340, true}, Window{720, 1280, true}, Window{360, 800, true}, Window{1, 2, true}}) {
        SCOPED_TRACE(fmt::format("{}x{}{}", w.width, w.height, w.phone ? " phone" : ""));
        ASSERT_TRUE(eng::TurnNotice::needed(w.width, w.height));
        const auto lines = eng::TurnNotice::lines(w.width, w.height);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front().text, "Turn your device");
        const float margin = eng::TurnNotice::safe_margin * static_cast<float>(w.width);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto& r = lines[i].rect;
            EXPECT_GE(lines[i].font_pixels, 14.0f) << lines[i].text;
            EXPECT_GE(r.height, lines[i].font_pixels) << lines[i].text;
            if (w.width >= 360) {
                EXPECT_TRUE(r.x >= margin && r.y >= margin && r.x + r.width <= w.width - margin &&
                            r.y + r.height <= w.height - margin)
                    << lines[i].text << " leaves the safe area";
            }
            if (i > 0) {
                EXPECT_FALSE(overlap(lines[i - 1].rect, r)) << lines[i].text;
            }
        }
    }
}

// Each of the car shop's panels that opens over the shop's own screen covers none of what stays
// on show beside it (the stat bars, the price, the buy button), on every window shape.
TEST(ShopLayout, ThePaintPanelCoversNothingOfTheShopsScreen) {
    test_support::ScratchDir data("tr-shop-layout");
    app::Options options;
    options.headless = true;
    options.data_dir = data.path();
    app::Game game(options);
    eng::World& world = game.world();
    ASSERT_TRUE(game.boot());
    ASSERT_TRUE(world.load_scene("CarShop"));
    game.step_headless();
    auto* paint = world.find_path("Canvas/PaintPanel");
    auto* canvas = world.find_path("Canvas");
    ASSERT_TRUE(paint && canvas);
    paint->set_active(true);
    game.step_headless();
    ASSERT_TRUE(paint->active_in_hierarchy());

    // The shop's screen: every drawn widget of the canvas outside the panel, the panel's own
    // opener included (the panel is not modal, so it stays pressable).
    std::vector<const eng::GameObject*> shown;
    for (const auto& o : world.objects()) {
        if (o->destroyed() || !o->active_in_hierarchy() || o.get() == canvas) continue;
        if (!o->get_component<eng::RectTransform>()) continue;
        if (!o->get_component<eng::Image>() && !o->get_component<eng::Text>()) continue;
        bool inside_panel = false;
        for (const eng::Transform* t = &o->transform(); t; t = t->parent())
            if (&t->game_object() == paint) inside_panel = true;
        if (!inside_panel) shown.push_back(o.get());
    }
    ASSERT_GE(shown.size(), 10u);
    for (Window w : every_landscape_window()) {
        SCOPED_TRACE(fmt::format("{}x{}{}", w.width, w.height, w.phone ? " phone" : ""));
        const eng::vec2 layout = layout_of(w).size;
        const auto panel = paint->get_component<eng::RectTransform>()->screen_rect(layout);
        EXPECT_TRUE(panel.x >= 0 && panel.y >= 0 && panel.x + panel.width <= layout.x && panel.y + panel.height <= layout.y);
        for (const auto* o : shown)
            EXPECT_FALSE(overlap(panel, o->get_component<eng::RectTransform>()->screen_rect(layout)))
                << "the paint panel covers " << o->path();
    }
}

}  // namespace
