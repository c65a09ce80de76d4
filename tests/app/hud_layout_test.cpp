// The buttons of a level scene that can be on screen together never cover one another and stay
// inside the window, on a 16:9, a wide and a tall window: a press meant for one button would
// otherwise land on another, or on nothing.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "platform/ui.hpp"
#include "support/scratch_dir.hpp"

namespace {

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
    ASSERT_GE(groups[nullptr].size(), 10u) << "the level screen's own buttons";
    const auto* fire = world.find_path("Canvas/Controls/Fire");
    const auto* rocket = world.find_path("Canvas/Controls/Rocket");
    ASSERT_TRUE(fire && rocket);
    EXPECT_TRUE(fire->active_in_hierarchy() && rocket->active_in_hierarchy());

    // Layout sizes: the window scales by one factor and gives the extra room to the anchors, so
    // a layout is never smaller than 1280x720.
    for (eng::vec2 layout : {eng::vec2{1280, 720}, eng::vec2{1920, 720}, eng::vec2{1280, 1024}}) {
        SCOPED_TRACE(fmt::format("{}x{}", layout.x, layout.y));
        for (const auto& [modal, buttons] : groups)
            for (std::size_t i = 0; i < buttons.size(); ++i) {
                const auto& a = buttons[i]->game_object();
                const auto ra = a.get_component<eng::RectTransform>()->screen_rect(layout);
                EXPECT_TRUE(ra.x >= 0 && ra.y >= 0 && ra.x + ra.width <= layout.x && ra.y + ra.height <= layout.y)
                    << a.path() << " leaves the window";
                for (std::size_t j = i + 1; j < buttons.size(); ++j) {
                    const auto& b = buttons[j]->game_object();
                    EXPECT_FALSE(overlap(ra, b.get_component<eng::RectTransform>()->screen_rect(layout)))
                        << a.path() << " and " << b.path() << " overlap";
                }
            }
    }
}

INSTANTIATE_TEST_SUITE_P(LevelScenes, HudLayout, ::testing::Values("Mode1", "Mode2", "Mode3"));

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
    for (eng::vec2 layout : {eng::vec2{1280, 720}, eng::vec2{1920, 720}, eng::vec2{1280, 1024}}) {
        SCOPED_TRACE(fmt::format("{}x{}", layout.x, layout.y));
        const auto panel = paint->get_component<eng::RectTransform>()->screen_rect(layout);
        EXPECT_TRUE(panel.x >= 0 && panel.y >= 0 && panel.x + panel.width <= layout.x && panel.y + panel.height <= layout.y);
        for (const auto* o : shown)
            EXPECT_FALSE(overlap(panel, o->get_component<eng::RectTransform>()->screen_rect(layout)))
                << "the paint panel covers " << o->path();
    }
}

}  // namespace
