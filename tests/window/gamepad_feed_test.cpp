// A game controller's readings as the input feed takes them: which axes and buttons the game
// reads, and the scaling that keeps sticks in -1..1 (up positive) and triggers in 0..1.
#include <gtest/gtest.h>

#include "app/window/gamepad_feed.hpp"
#include "engine/input/input_system.hpp"

namespace {

using app::window::gamepad_axis_name;
using app::window::gamepad_axis_value;
using app::window::gamepad_button_key;

TEST(GamepadFeed, AxesScaleToTheFeedsRangesWithUpPositive) {
    struct Case {
        int axis;
        int raw;
        float expected;
    };
    const Case cases[] = {
        {SDL_CONTROLLER_AXIS_LEFTX, 32767, 1.0f},   {SDL_CONTROLLER_AXIS_LEFTX, -32768, -1.0f},
        {SDL_CONTROLLER_AXIS_LEFTX, 0, 0.0f},       {SDL_CONTROLLER_AXIS_LEFTY, -32768, 1.0f},
        {SDL_CONTROLLER_AXIS_LEFTY, 32767, -1.0f},  {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767, 1.0f},
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, -5, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(gamepad_axis_value(c.axis, c.raw), c.expected) << "axis " << c.axis << " raw " << c.raw;
}

TEST(GamepadFeed, OnlyTheAxesAndButtonsTheGameReadsHaveNames) {
    EXPECT_EQ(gamepad_axis_name(SDL_CONTROLLER_AXIS_LEFTX), "Gamepad LeftX");
    EXPECT_EQ(gamepad_axis_name(SDL_CONTROLLER_AXIS_TRIGGERLEFT), "Gamepad LeftTrigger");
    EXPECT_EQ(gamepad_axis_name(SDL_CONTROLLER_AXIS_RIGHTX), "");
    EXPECT_EQ(gamepad_button_key(SDL_CONTROLLER_BUTTON_A), "gamepad a");
    EXPECT_EQ(gamepad_button_key(SDL_CONTROLLER_BUTTON_DPAD_LEFT), "gamepad dpad left");
    EXPECT_EQ(gamepad_button_key(SDL_CONTROLLER_BUTTON_GUIDE), "");
    // Every key it gives is one the input feed knows, or the feed would refuse the press.
    for (int button = 0; button < SDL_CONTROLLER_BUTTON_MAX; ++button) {
        if (auto key = gamepad_button_key(button); !key.empty()) {
            EXPECT_TRUE(eng::InputSystem::is_known(key)) << key;
        }
    }
}

}  // namespace
