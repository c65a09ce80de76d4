// Escape, which a phone's back button arrives as, is the Back key of the menus and the shops: it
// presses what a player would press to go back from the screen on show (the open panel's Close,
// else the screen's Back), through that button's own handlers, and nothing on a screen with no
// way back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/input_system.hpp"
#include "menu_fixture.hpp"

namespace {

struct BackCase {
    const char* scene;
    std::vector<const char*> presses;  // buttons pressed from the scene's start
    const char* scene_after;           // the scene that Escape leads to
    std::vector<const char*> shown_after, hidden_after;
};

class BackKey : public menu_test::MenuGame, public ::testing::WithParamInterface<BackCase> {};

TEST_P(BackKey, EscapeDoesWhatTheScreensBackButtonDoes) {
    const BackCase& c = GetParam();
    ASSERT_TRUE(world().load_scene(c.scene));
    frames(2);
    ASSERT_EQ(world().scene_name(), c.scene);
    for (const char* path : c.presses) {
        ASSERT_TRUE(click(path)) << path;
        frames(1);
    }
    ASSERT_TRUE(world().system<eng::InputSystem>()->press("escape"));
    seconds(2.5);  // a shop's way back waits behind its loading panel
    EXPECT_EQ(world().scene_name(), c.scene_after);
    for (const char* path : c.shown_after) EXPECT_TRUE(active(path)) << path;
    for (const char* path : c.hidden_after) EXPECT_FALSE(active(path)) << path;
}

INSTANTIATE_TEST_SUITE_P(
    Screens, BackKey,
    ::testing::Values(
        // The main menu's first screen has no way back: Escape leaves it as it is (no exit).
        BackCase{"MainMenu", {}, "MainMenu", {"Canvas/MainPanel"}, {"Canvas/SettingsPanel", "Canvas/Modes"}},
        BackCase{"MainMenu", {"Canvas/MainPanel/ModeSelect"}, "MainMenu", {"Canvas/MainPanel"}, {"Canvas/Modes", "Canvas/Carsfooter"}},
        BackCase{"MainMenu", {"Canvas/MainPanel/ModeSelect", "Canvas/Modes/EnvButton2"}, "MainMenu",
                 {"Canvas/Modes", "Canvas/Carsfooter"}, {"Canvas/Environment2"}},
        BackCase{"MainMenu", {"Canvas/MainPanel/Settings"}, "MainMenu", {"Canvas/MainPanel"}, {"Canvas/SettingsPanel"}},
        BackCase{"Garage", {}, "MainMenu", {}, {}},
        BackCase{"Garage", {"Canvas/OpenSettings"}, "Garage", {"Canvas/Back"}, {"Canvas/Settings"}},
        BackCase{"CarShop", {}, "MainMenu", {}, {}},
        BackCase{"CarShop", {"Canvas/Paint"}, "CarShop", {"Canvas/Back"}, {"Canvas/PaintPanel"}},
        BackCase{"GunShop", {}, "MainMenu", {}, {}}));

// Escape while a row of the settings panel waits for a key gives that change up and nothing more:
// the panel stays open.
class BackKeyWhileRebinding : public menu_test::MenuGame {};

TEST_F(BackKeyWhileRebinding, EscapeGivingUpAKeyChangeLeavesTheSettingsPanelOpen) {
    open_menu();
    ASSERT_TRUE(click("Canvas/MainPanel/Settings"));
    ASSERT_TRUE(click("Canvas/SettingsPanel/Pause/Change"));
    ASSERT_TRUE(world().system<eng::InputSystem>()->press("escape"));
    frames(2);
    EXPECT_TRUE(active("Canvas/SettingsPanel"));
    EXPECT_EQ(component<eng::Text>("Canvas/SettingsPanel/KeyMessage").text, "Pause keeps Escape");
    // Bound to another key, the Back key is that key, and the first press of it only binds it.
    ASSERT_TRUE(click("Canvas/SettingsPanel/Pause/Change"));
    ASSERT_TRUE(world().system<eng::InputSystem>()->press("p"));
    frames(2);
    EXPECT_TRUE(active("Canvas/SettingsPanel"));
    ASSERT_TRUE(world().system<eng::InputSystem>()->press("p"));
    frames(2);
    EXPECT_FALSE(active("Canvas/SettingsPanel"));
}

}  // namespace
