// Touch input through the window's own event queue: SDL finger events pushed as a touch screen
// would send them, and the mouse events SDL makes up from the same touches.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "app/window/game_window.hpp"
#include "platform/ui.hpp"
#include "platform/world.hpp"
#include "support/display.hpp"
#include "window/test_profile.hpp"

namespace {

using app::window::GameWindow;
using eng::vec2;

// A driving panel in layout pixels on a 640 x 360 window (half the 1280 x 720 layout):
// Left (24,586 110x110), Accelerate (1146,586), Fire (1146,460), Rocket (1020,460), the last
// switching RocketMarker off when it is pressed.
class FingersInTheWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test_support::have_display()) GTEST_SKIP() << "no display (run under xvfb-run to open a window)";
        left = &button("Left", {24, 586});
        accelerate = &button("Accelerate", {1146, 586});
        fire = &button("Fire", {1146, 460});
        rocket = &button("Rocket", {1020, 460});
        rocket_marker = &world.create_object("RocketMarker");
        eng::UiBinding off;
        off.set_active_target = eng::ObjectRef(rocket_marker);
        off.set_active_value = false;
        rocket->on_click.push_back(off);
        app::window::WindowSettings settings;
        settings.profile = window_test::profile();
        settings.width = 640;
        settings.height = 360;
        std::string error;
        GameWindow::OpenError why{};
        window = GameWindow::open(world, settings, false, error, why);
        ASSERT_NE(window, nullptr) << error;
        window->pump_events();
        window->frame(1.0 / 60);
    }

    eng::Button& button(std::string name, vec2 position) {
        auto& o = world.create_object(std::move(name));
        auto& rt = o.add_component<eng::RectTransform>();
        rt.anchor = {0, 0};
        rt.pivot = {0, 0};
        rt.position = position;
        rt.size = {110, 110};
        return o.add_component<eng::Button>();
    }

    // A finger event at a layout point, as SDL reports it: a fraction of the window.
    void finger(Uint32 type, SDL_FingerID id, vec2 layout_point) {
        SDL_Event e{};
        e.tfinger.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = layout_point.x / 1280.0f;
        e.tfinger.y = layout_point.y / 720.0f;
        e.tfinger.pressure = 1;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    // The left-button event SDL synthesises for a touch, at a window point.
    void touch_mouse(Uint32 type, vec2 window_point) {
        SDL_Event e{};
        e.button.type = type;
        e.button.which = SDL_TOUCH_MOUSEID;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = static_cast<Sint32>(window_point.x);
        e.button.y = static_cast<Sint32>(window_point.y);
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    void pump() {
        window->pump_events();
        window->frame(1.0 / 60);
    }
    bool rocket_pressed() const { return !rocket_marker->active_self(); }

    eng::World world;
    std::unique_ptr<GameWindow> window;
    eng::Button *left = nullptr, *accelerate = nullptr, *fire = nullptr, *rocket = nullptr;
    eng::GameObject* rocket_marker = nullptr;
};

TEST_F(FingersInTheWindow, ThreeFingersHoldSteerThrottleAndFireTogether) {
    finger(SDL_FINGERDOWN, 10, {79, 641});
    pump();
    finger(SDL_FINGERDOWN, 11, {1201, 641});
    finger(SDL_FINGERDOWN, 12, {1201, 515});
    pump();
    EXPECT_TRUE(left->held);
    EXPECT_TRUE(accelerate->held);
    EXPECT_TRUE(fire->held);

    // The steering finger slides off; the throttle and FIRE stay under theirs.
    finger(SDL_FINGERMOTION, 10, {79, 500});
    pump();
    EXPECT_FALSE(left->held);
    EXPECT_TRUE(accelerate->held);
    EXPECT_TRUE(fire->held);

    finger(SDL_FINGERUP, 10, {79, 500});
    finger(SDL_FINGERUP, 11, {1201, 641});
    pump();
    EXPECT_FALSE(accelerate->held);
    EXPECT_TRUE(fire->held);
    finger(SDL_FINGERUP, 12, {1201, 515});
    pump();
    EXPECT_FALSE(fire->held);
}

TEST_F(FingersInTheWindow, ATapPressesOnceThoughSdlAlsoSendsItAsAMouseClick) {
    // SDL's order for a tap: the finger, then the mouse events it makes of it.
    finger(SDL_FINGERDOWN, 3, {1075, 515});
    touch_mouse(SDL_MOUSEBUTTONDOWN, {537, 257});
    pump();
    EXPECT_TRUE(rocket->held);
    finger(SDL_FINGERUP, 3, {1075, 515});
    touch_mouse(SDL_MOUSEBUTTONUP, {537, 257});
    pump();
    EXPECT_TRUE(rocket_pressed());
    EXPECT_FALSE(rocket->held);

    // Only the made-up mouse events: nothing is pressed, nothing held.
    rocket_marker->set_active(true);
    touch_mouse(SDL_MOUSEBUTTONDOWN, {537, 257});
    pump();
    EXPECT_FALSE(rocket->held);
    touch_mouse(SDL_MOUSEBUTTONUP, {537, 257});
    pump();
    EXPECT_FALSE(rocket_pressed());
}

TEST_F(FingersInTheWindow, AFingerLiftedAwayFromItsButtonPressesNothing) {
    finger(SDL_FINGERDOWN, 4, {1075, 515});
    pump();
    finger(SDL_FINGERMOTION, 4, {640, 300});
    finger(SDL_FINGERUP, 4, {640, 300});
    pump();
    EXPECT_FALSE(rocket_pressed());
    EXPECT_FALSE(rocket->held);
}

}  // namespace
