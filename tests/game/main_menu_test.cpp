// The main menu as the game runs it from its scene file: level buttons opened from the saved
// progress, the opening set-up, the level, environment, mode and weather choices, free mode, the
// vehicle view, the music slider, the outside addresses and quitting.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <map>
#include <ostream>
#include <nlohmann/json.hpp>

#include "engine/data/json_scene_source.hpp"
#include "engine/input/input_system.hpp"
#include "game/flow/donotdestroyonload.hpp"
#include "game/flow/ins_enemy.hpp"
#include "game/frontend/mainmenucontroller.hpp"
#include "game/props/camrotate.hpp"
#include "game/services/admobads.hpp"
#include "game/state/prefs_keys.hpp"
#include "menu_fixture.hpp"
#include "support/scratch_dir.hpp"
#include "platform/user_settings.hpp"
#include "platform/assets.hpp"
#include "platform/audio.hpp"
#include "platform/log.hpp"
#include "platform/math.hpp"
#include "platform/vehicles.hpp"

using namespace menu_test;

namespace {

// ---------------------------------------------------------------- level buttons from saved progress

struct MenuUnlockCase {
    // Also becomes the end of the generated test's name, so it may hold only letters, digits and
    // underscores, with no spaces, and must differ from the other cases.
    const char* name;
    // Keys left out stay unwritten in the store, which is how the fresh install is made.
    std::map<std::string, int> saved;
    std::array<int, group_count> open;  // how many buttons of each group end up open
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name on a failure
// instead of its raw contents.
void PrintTo(const MenuUnlockCase& c, std::ostream* os) { *os << c.name; }

class UnlockTable : public MenuGame, public ::testing::WithParamInterface<MenuUnlockCase> {};

// A saved value is the index of the highest open button, so the open count is that value plus one,
// held between 1 and the group size. A saved 2 opens buttons 0, 1 and 2, and 99 opens the five
// there are.
TEST_P(UnlockTable, OpensButtonsUpToTheStoredIndexInEveryGroupAndStillFinishesTheOpening) {
    const MenuUnlockCase& c = GetParam();
    // Written before the menu opens, because the buttons are set up from the store at that point.
    for (auto& [key, value] : c.saved) store().set_int(key, value);
    // The banner is only shown with the privacy flag set; the spawner index left over from a level.
    store().set_int(keys::privacyvalue, 1);
    ins_enemy::randomno = 3;
    open_menu();

    for (int g = 0; g < group_count; ++g) {
        for (int i = 0; i < buttons_per_group; ++i) {
            SCOPED_TRACE(level_path(g, i));
            // Interactable and lock are checked as opposites, so a button that can be pressed
            // under its lock, or is dead without one, fails.
            const bool open = i < c.open[g];
            EXPECT_EQ(level_button(g, i).interactable, open);
            EXPECT_EQ(lock_shown(g, i), !open);
            EXPECT_TRUE(level_button(g, i).transform().child(0).game_object().active_self()) << "the label stays";
        }
    }
    // These checks matter most for the out-of-range cases: a damaged value must not cut the
    // opening short before the spawner is reset and the banner asked for.
    EXPECT_EQ(ins_enemy::randomno, 0);
    EXPECT_EQ(ads().calls_of("banner.show").size(), 1u);
    // An assertion rather than an expectation, since back() on an empty list is undefined.
    ASSERT_FALSE(ads().banners().empty());
    EXPECT_TRUE(ads().banners().back()->visible);
}

// Each case lists the expected count per group, so a value written for one group that leaks into
// another shows up. The cases cover no value, values inside the range, the last index, the first
// index past it, far past it and below 0.
INSTANTIATE_TEST_SUITE_P(
    SavedProgress, UnlockTable,
    ::testing::Values(
        MenuUnlockCase{"FreshInstall", {}, {1, 1, 1, 1}},
        MenuUnlockCase{"SecondGroupAtTwo", {{"Unlock_levels2", 2}}, {1, 3, 1, 1}},
        MenuUnlockCase{"FirstGroupAtItsLastIndex", {{"Unlock_levels1", buttons_per_group - 1}}, {5, 1, 1, 1}},
        MenuUnlockCase{"ValueEqualToTheButtonCount", {{"Unlock_levels1", buttons_per_group}}, {5, 1, 1, 1}},
        MenuUnlockCase{"ValuesFarPastTheEnd", {{"Unlock_levels1", 99}, {"Unlock_levels3", 1000}}, {5, 1, 5, 1}},
        MenuUnlockCase{"EveryGroupPastTheEnd",
                   {{"Unlock_levels1", 7}, {"Unlock_levels2", 7}, {"Unlock_levels3", 7}, {"Unlock_levels4", 7}},
                   {5, 5, 5, 5}},
        // A damaged saved value below 0 still leaves the first level of its group open, as on a
        // fresh install (the level controller counts it as 0 too).
        MenuUnlockCase{"NegativeValue", {{"Unlock_levels4", -1}, {"Unlock_levels2", 1}}, {1, 2, 1, 1}},
        MenuUnlockCase{"LowestValueInEveryGroup",
                   {{"Unlock_levels1", INT32_MIN}, {"Unlock_levels2", -2}, {"Unlock_levels3", -1},
                    {"Unlock_levels4", INT32_MIN}},
                   {1, 1, 1, 1}}),
    [](const ::testing::TestParamInfo<MenuUnlockCase>& p) { return std::string(p.param.name); });

// Adds nothing to MenuGame; it gives the plain tests a suite name of their own, apart from the
// parameterized ones.
class MainMenu : public MenuGame {};

// Opens the menu twice in one run. The ad layer of the first visit lives on, while the second
// scene brings a copy of its own that has to go.
TEST_F(MainMenu, ComingBackAfterProgressOpensOneMoreButtonAndKeepsOneAdLayer) {
    eng::LogCapture log;
    store().set_int(keys::privacyvalue, 1);
    open_menu();
    // Kept as a plain pointer to compare with after the second visit; it shows that the same
    // adapter is still in charge, not an equal new one.
    admobads* adapter = admobads::instance.get();
    ASSERT_NE(adapter, nullptr);
    EXPECT_FALSE(level_button(0, 1).interactable);
    EXPECT_EQ(ads().calls_of("banner.show").size(), 1u);

    // A level won meanwhile raised the key; returning to the menu reflects it.
    store().set_int(keys::Unlock_levels1, 1);
    open_menu();
    EXPECT_TRUE(level_button(0, 1).interactable);
    EXPECT_FALSE(lock_shown(0, 1));
    // The saved 1 opens button 1 and no further.
    EXPECT_FALSE(level_button(0, 2).interactable);

    // Counted among the root objects by name, so a leftover second layer would be seen even if
    // nothing used it.
    int layers = 0;
    for (auto* root : world().roots())
        if (root->name() == "AdLayer") ++layers;
    EXPECT_EQ(layers, 1);
    EXPECT_EQ(log.count("Occur"), 1u) << "the second visit's copy gives way";
    EXPECT_EQ(admobads::instance.get(), adapter) << "the first adapter goes on serving the banner";
    EXPECT_EQ(ads().calls_of("banner.show").size(), 2u) << "every visit asks for the banner again";
    EXPECT_EQ(log.count("adscalled"), 1u);
}

// ---------------------------------------------------------------- opening the menu

TEST_F(MainMenu, OpeningRestoresTimeResetsTheSpawnerAndPublishesTheController) {
    world().set_time_scale(0);  // as a frozen result panel leaves it
    // Something other than 0, so that the reset during opening can be seen.
    ins_enemy::randomno = 2;
    open_menu();
    EXPECT_FLOAT_EQ(world().time_scale(), 1.0f);
    EXPECT_EQ(ins_enemy::randomno, 0);
    // Checked before the next line follows it.
    ASSERT_TRUE(mainmenucontroller::instance);
    EXPECT_EQ(&mainmenucontroller::instance->game_object(), &object("Menu"));
}

// The privacy flag is left unwritten here, while the tests that expect a banner set it to 1. The
// load goes out either way; the flag holds back the showing.
TEST_F(MainMenu, WithoutThePrivacyFlagTheBannerIsLoadedButNeverShown) {
    open_menu();
    EXPECT_EQ(ads().calls_of("banner.load").size(), 1u);
    EXPECT_TRUE(ads().calls_of("banner.show").empty());
}

// Fixes the starting state that the later tests press their way out of: the main panel alone, with
// the chooser, the footer, the loading screen and the level panels off.
TEST_F(MainMenu, ScreensStartAsTheMenuShowsThemFirst) {
    open_menu();
    for (const char* hidden : {"Canvas/Modes", "Canvas/Carsfooter", "Canvas/Loading", "Canvas/Environment1",
                               "Canvas/Environment2", "Canvas/Environment3", "Canvas/Environment4"})
        EXPECT_FALSE(active(hidden)) << hidden;
    EXPECT_TRUE(active("Canvas/MainPanel"));
    // The two camera scripts take turns: at the start the showcase rotation runs and the vehicle
    // camera is off. The vehicle view swaps them.
    EXPECT_FALSE(component<eng::VehicleCameraController>("CameraRoot/Camera").enabled());
    EXPECT_TRUE(component<camrotate>("CameraRoot").enabled());
    auto& music = component<eng::AudioSource>("Music");
    EXPECT_TRUE(music.is_playing());
    EXPECT_TRUE(music.loop);
}

// ---------------------------------------------------------------- choosing and starting a level

TEST_F(MainMenu, AnEnvironmentButtonOpensItsPanelStoresItsIndexAndClicks) {
    open_menu();
    auto& click_source = component<eng::AudioSource>("Click");
    // The environment buttons sit in the chooser, which starts hidden, so it has to be opened
    // before one can be pressed.
    ASSERT_TRUE(click("Canvas/MainPanel/ModeSelect"));
    ASSERT_TRUE(click("Canvas/Modes/EnvButton3"));
    EXPECT_TRUE(active("Canvas/Environment3"));
    EXPECT_FALSE(active("Canvas/Environment1"));
    // Names count from 1 and stored indices from 0, so EnvButton3 stores 2.
    EXPECT_EQ(store().get_int(keys::environmentselectvalue), 2);
    // Two buttons were pressed but one click was played on this source: opening the chooser adds
    // none.
    EXPECT_EQ(click_source.one_shot_count(), 1);
}

TEST_F(MainMenu, ALevelButtonStoresTheLevelShowsLoadingClicksAndLoadsTheLevelScene) {
    // Opens buttons 0 and 1 of the second group, which leaves index 2 locked for the refused press
    // below.
    store().set_int(keys::Unlock_levels2, 1);
    open_menu();
    auto& click_source = component<eng::AudioSource>("Click");
    ASSERT_TRUE(click("Canvas/MainPanel/ModeSelect"));
    ASSERT_TRUE(click("Canvas/Modes/EnvButton2"));
    // The environment button has already clicked on this source, so the level button's click is
    // counted from here.
    int clicks_before = click_source.one_shot_count();

    EXPECT_FALSE(click(level_path(1, 2))) << "a locked level cannot be pressed";
    // The default of -1 tells a key that was not written from a stored level 0. Together with the
    // next check it shows that the refused press had no effect at all on the choice or the scene.
    EXPECT_EQ(store().get_int(keys::Selected_level, -1), -1);
    EXPECT_FALSE(world().scene_load_pending());

    ASSERT_TRUE(click(level_path(1, 1)));
    EXPECT_EQ(store().get_int(keys::Selected_level, -1), 1);
    EXPECT_TRUE(active("Canvas/Loading"));
    EXPECT_EQ(click_source.one_shot_count(), clicks_before + 1);
    EXPECT_EQ(world().scene_name(), "MainMenu") << "the load waits for the next frame";
    // One frame is enough to carry out the pending load.
    frames(1);
    EXPECT_EQ(world().scene_name(), "Mode2") << "the second environment's levels are the mode-2 scene";
}

// Both choices are static members of the controller class, so they do not go away with the
// controller object when its scene is replaced. As with the levels, the buttons count from 1 and
// the values from 0: Scenery3 gives 2 and Weather4 gives 3.
TEST_F(MainMenu, ChoicesOfModeAndWeatherOutliveAVisitToAnotherScene) {
    open_menu();
    ASSERT_TRUE(click("Canvas/MainPanel/ModeSelect"));
    ASSERT_TRUE(click("Canvas/Modes/EnvButton3"));
    ASSERT_TRUE(click("Canvas/Environment3/Scenery3"));
    ASSERT_TRUE(click("Canvas/Environment3/Weather4"));
    EXPECT_EQ(mainmenucontroller::mode_env, 2);
    EXPECT_EQ(mainmenucontroller::select_weather, 3);

    world().load_scene("FreeMode");
    frames(2);
    // Stops the test if the menu is still open, because the two checks after it would then prove
    // nothing about leaving it.
    ASSERT_EQ(world().scene_name(), "FreeMode");
    EXPECT_EQ(mainmenucontroller::mode_env, 2);
    EXPECT_EQ(mainmenucontroller::select_weather, 3);

    // Builds a new controller, which must not set the statics back to defaults.
    open_menu();
    EXPECT_EQ(mainmenucontroller::mode_env, 2) << "a later visit that chooses nothing keeps the choice";
    EXPECT_EQ(mainmenucontroller::select_weather, 3);
}

// Every level below a group's saved value has been won (winning the highest open level raises
// it by one), so its button shows the Done mark; the higher ones, and all of a group whose value
// is damaged below 0, do not. Only the group of the value is marked.
TEST_F(MainMenu, WonLevelsCarryTheDoneMarkFromTheSavedProgress) {
    // A saved value and the number of marks it should give. With 3 saved, levels 0 to 2 are
    // marked; button 3 is open but not yet won. A value of 99 stops at the number of buttons and
    // -4 gives none.
    struct Case {
        int saved;
        int done;
    };
    // The menu is opened anew for each value in one world, and the last step goes from 99 down to
    // -4, so marks from an earlier visit must not stay.
    for (Case c : {Case{0, 0}, Case{1, 1}, Case{3, 3}, Case{buttons_per_group, buttons_per_group}, Case{99, buttons_per_group},
                   Case{-4, 0}}) {
        SCOPED_TRACE(c.saved);
        store().set_int(keys::Unlock_levels3, c.saved);
        open_menu();
        for (int i = 0; i < buttons_per_group; ++i) {
            EXPECT_EQ(object(level_path(2, i) + "/Done").active_self(), i < c.done) << level_path(2, i);
            // The second group has no saved progress here, so a mark on it would mean the third
            // group's value was applied too widely.
            EXPECT_FALSE(object(level_path(1, i) + "/Done").active_self()) << level_path(1, i);
            EXPECT_FALSE(object(level_path(2, i) + "/Next").active_self()) << "no Next pressed";
        }
    }
}

// ---------------------------------------------------------------- free mode

struct FreeModeCase {
    const char* name;
    float time_scale;       // set right after the press
    double still_waiting;   // seconds after the press at which the menu is still open
    double loaded_by;       // seconds after the press by which "FreeMode" is open; 0: never
};

void PrintTo(const FreeModeCase& c, std::ostream* os) { *os << c.name; }

class FreeModeDelay : public MenuGame, public ::testing::WithParamInterface<FreeModeCase> {};

// The delay is 2 s of game time, so the real wait is 2 divided by the time scale. Each case looks
// once shortly before that moment and once shortly after it.
TEST_P(FreeModeDelay, LoadingShowsAtOnceAndFreeModeFollowsTwoSecondsOfGameTimeLater) {
    const FreeModeCase& c = GetParam();
    open_menu();
    ASSERT_TRUE(click("Canvas/MainPanel/FreeMode"));
    EXPECT_TRUE(active("Canvas/Loading"));
    // Set after the press, so the call already under way has to follow the scale of the running
    // world.
    world().set_time_scale(c.time_scale);
    seconds(c.still_waiting);
    EXPECT_EQ(world().scene_name(), "MainMenu");
    EXPECT_TRUE(active("Canvas/Loading"));
    if (c.loaded_by > 0) {
        // Waits just the rest, so the total since the press comes to loaded_by: at normal speed
        // 1.95 s and then 0.15 s make 2.1 s.
        seconds(c.loaded_by - c.still_waiting);
        EXPECT_EQ(world().scene_name(), "FreeMode");
    } else {
        // With the first wait this makes 13 s at scale 0, far past the 2 s the call would need if
        // it ran on real time.
        seconds(10);
        EXPECT_EQ(world().scene_name(), "MainMenu") << "frozen time holds the timed call";
    }
}

// The half-speed times are double those at normal speed: 3.9 s and 4.2 s at 0.5 are again 1.95 s
// and 2.1 s of game time, one on each side of the 2 s mark.
INSTANTIATE_TEST_SUITE_P(TimeScales, FreeModeDelay,
                         ::testing::Values(FreeModeCase{"NormalSpeed", 1.0f, 1.95, 2.1},
                                           FreeModeCase{"HalfSpeed", 0.5f, 3.9, 4.2},
                                           FreeModeCase{"Frozen", 0.0f, 3.0, 0}),
                         [](const ::testing::TestParamInfo<FreeModeCase>& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------- vehicle view

TEST_F(MainMenu, TheVehicleViewSwapsTheCamerasAndItsBackButtonClosesTheChooser) {
    // The handler and the button are tried one after the other because they do different amounts:
    // the handler swaps the cameras and hides the footer, while the button's bindings also close
    // the chooser and bring back the main panel.
    open_menu();
    auto& root = object("CameraRoot");
    auto& vehicle_camera = component<eng::VehicleCameraController>("CameraRoot/Camera");
    auto& rotator = component<camrotate>("CameraRoot");

    // A copy, so it keeps the old rotation while the root turns.
    eng::quat before = root.transform().rotation();
    frames(10);
    EXPECT_FALSE(eng::math::rotation_equals(root.transform().rotation(), before)) << "the showcase turns";

    ASSERT_TRUE(click("Canvas/MainPanel/ModeSelect"));
    EXPECT_TRUE(vehicle_camera.enabled());
    EXPECT_FALSE(rotator.enabled());
    EXPECT_TRUE(active("Canvas/Modes"));
    EXPECT_TRUE(active("Canvas/Carsfooter"));
    // A new starting value taken once the rotator is off; the ten frames after it show that
    // nothing else turns the root.
    before = root.transform().rotation();
    frames(10);
    EXPECT_TRUE(eng::math::rotation_equals(root.transform().rotation(), before)) << "the root stands still";

    // The handler itself leaves the chooser as it is; the Back button's binding closes it, so
    // no dead panel stays on screen over the main panel.
    component<mainmenucontroller>("Menu").Onbackgarageclick();
    EXPECT_FALSE(vehicle_camera.enabled());
    EXPECT_TRUE(rotator.enabled());
    EXPECT_FALSE(active("Canvas/Carsfooter"));
    EXPECT_TRUE(active("Canvas/Modes"));
    // Goes back to the vehicle view so the real button can be tried. The footer holds that button
    // and was hidden by the handler call above, so it is switched on by hand.
    component<mainmenucontroller>("Menu").OnModeSelectClick();
    object("Canvas/Carsfooter").set_active(true);

    ASSERT_TRUE(click("Canvas/Carsfooter/Back"));
    EXPECT_FALSE(vehicle_camera.enabled());
    EXPECT_TRUE(rotator.enabled());
    EXPECT_FALSE(active("Canvas/Carsfooter"));
    EXPECT_FALSE(active("Canvas/Modes"));
    EXPECT_TRUE(active("Canvas/MainPanel"));
}

// Follows the panels in and out again: chooser, level panel, back to the chooser, back to the main
// panel. The footer's Back button is tried under the open level panel and again after it closes.
TEST_F(MainMenu, ALevelPanelReplacesTheChooserAndTakesEveryPressUntilItCloses) {
    open_menu();
    ASSERT_TRUE(click("Canvas/MainPanel/ModeSelect"));
    ASSERT_TRUE(click("Canvas/Modes/EnvButton1"));
    EXPECT_TRUE(active("Canvas/Environment1"));
    EXPECT_FALSE(active("Canvas/Modes")) << "the pop-up never overlaps the chooser";
    EXPECT_FALSE(click("Canvas/Carsfooter/Back")) << "the footer waits under the modal level panel";
    // Nothing is saved in this test, so level index 1 is still locked and its overlay can be
    // looked at.
    EXPECT_TRUE(lock_shown(0, 1));
    EXPECT_EQ(object(level_path(0, 1) + "/Lock").get_component<eng::Image>()->icon, "lock");
    ASSERT_TRUE(click("Canvas/Environment1/Close"));
    EXPECT_FALSE(active("Canvas/Environment1"));
    EXPECT_TRUE(active("Canvas/Modes"));
    // The same press that was refused above now works, which shows that the open panel had blocked
    // it and not a fault of the button.
    ASSERT_TRUE(click("Canvas/Carsfooter/Back"));
    EXPECT_TRUE(active("Canvas/MainPanel"));
}

// ---------------------------------------------------------------- music, addresses, exit

TEST_F(MainMenu, TheMusicSliderSetsTheMusicVolume) {
    open_menu();
    auto& music = component<eng::AudioSource>("Music");
    // Moving the slider goes through its binding, so the source's volume changes without a frame
    // being run.
    ASSERT_TRUE(component<eng::Slider>("Canvas/MainPanel/MusicVolume").slide(0.3f));
    EXPECT_FLOAT_EQ(music.volume, 0.3f);
    // A value far outside the range is held at the top, so the volume ends at 1 and not at 4.
    ASSERT_TRUE(component<eng::Slider>("Canvas/MainPanel/MusicVolume").slide(4.0f));
    EXPECT_FLOAT_EQ(music.volume, 1.0f) << "the slider's range bounds the volume";
}

// Changes one setting of each kind, starts the game again and looks for them in the controls, the
// audio source and the settings object.
TEST_F(MainMenu, MusicEffectsAndFullscreenHoldAtTheNextLaunch) {
    open_menu();
    // The music slider is on the main panel, so it is moved before the settings panel opens and
    // blocks the controls below.
    ASSERT_TRUE(component<eng::Slider>("Canvas/MainPanel/MusicVolume").slide(0.3f));
    ASSERT_TRUE(click("Canvas/MainPanel/Settings"));
    EXPECT_FALSE(click("Canvas/MainPanel/ModeSelect")) << "the settings panel is modal";
    ASSERT_TRUE(component<eng::Slider>("Canvas/SettingsPanel/EffectsVolume").slide(0.4f));
    ASSERT_TRUE(component<eng::Toggle>("Canvas/SettingsPanel/Fullscreen").toggle());
    EXPECT_EQ(component<eng::Text>("Canvas/SettingsPanel/Keys").text, "Drive W A S D, pause Escape");
    ASSERT_TRUE(click("Canvas/SettingsPanel/Close"));
    EXPECT_FALSE(active("Canvas/SettingsPanel"));

    relaunch();
    open_menu();
    // The components are looked up again after the relaunch, as the menu has been opened anew.
    EXPECT_FLOAT_EQ(component<eng::Slider>("Canvas/MainPanel/MusicVolume").value, 0.3f);
    EXPECT_FLOAT_EQ(component<eng::AudioSource>("Music").volume, 0.3f) << "the music plays at the kept volume";
    const auto& kept = eng::user_settings(world());
    EXPECT_FLOAT_EQ(kept.effects_volume, 0.4f);
    EXPECT_TRUE(kept.fullscreen);
    // The panel's controls are read once it is open, to show that they take the kept values and
    // not those written in the scene.
    ASSERT_TRUE(click("Canvas/MainPanel/Settings"));
    EXPECT_FLOAT_EQ(component<eng::Slider>("Canvas/SettingsPanel/EffectsVolume").value, 0.4f);
    EXPECT_TRUE(component<eng::Toggle>("Canvas/SettingsPanel/Fullscreen").is_on);
}

// A quality sets a render scale and a shadow level with it, while those two can then be changed
// without touching the quality. The order of the presses matters: Low first, then the scale and
// the shadows on their own.
TEST_F(MainMenu, GraphicsQualityScaleAndShadowsAreChosenInSettingsAndHoldAtTheNextLaunch) {
    open_menu();
    auto text = [&](const char* name) { return component<eng::Text>(std::string("Canvas/SettingsPanel/") + name).text; };
    // Bound by reference, so later reads see the slider's current value. After the relaunch the
    // slider is looked up again instead of using this one.
    auto& scale = [&]() -> eng::Slider& { return component<eng::Slider>("Canvas/SettingsPanel/RenderScale"); }();
    ASSERT_TRUE(click("Canvas/MainPanel/Settings"));
    EXPECT_EQ(text("QualityLabel"), "Graphics: Medium") << "medium is the default";
    EXPECT_EQ(text("RenderScaleLabel"), "Render scale 60%");
    EXPECT_FLOAT_EQ(scale.value, 0.6f);

    // Low moves three things at once: the quality label, the scale from 60% to 50% and the shadows
    // to Low.
    ASSERT_TRUE(click("Canvas/SettingsPanel/QualityLow"));
    EXPECT_EQ(text("QualityLabel"), "Graphics: Low");
    EXPECT_EQ(text("RenderScaleLabel"), "Render scale 50%");
    EXPECT_EQ(text("ShadowLabel"), "Shadows: Low");
    EXPECT_FLOAT_EQ(scale.value, 0.5f) << "the slider follows the quality";
    // Read back from the file and not from the running settings, so it proves the press had
    // already been written while the panel was open.
    const auto saved = eng::read_user_settings(eng::user_settings(world()).file);
    EXPECT_EQ(saved.graphics_quality, "low") << "the file has it at once";
    EXPECT_FLOAT_EQ(saved.render_scale, 0.5f);

    // Then each on its own: the quality stays as it was chosen.
    ASSERT_TRUE(scale.slide(0.9f));
    EXPECT_EQ(text("RenderScaleLabel"), "Render scale 90%");
    // A request for 0.1 is held at the lower bound of 0.5.
    ASSERT_TRUE(scale.slide(0.1f));
    EXPECT_FLOAT_EQ(eng::user_settings(world()).render_scale, 0.5f) << "never below half";
    // Back to a value that differs from the scale of Low, so that the relaunch can tell a kept
    // scale from one worked out again from the quality.
    ASSERT_TRUE(scale.slide(0.9f));
    ASSERT_TRUE(click("Canvas/SettingsPanel/ShadowsHigh"));
    EXPECT_EQ(text("ShadowLabel"), "Shadows: High");
    // The label still says Low though the scale and shadows no longer match it.
    EXPECT_EQ(text("QualityLabel"), "Graphics: Low");
    ASSERT_TRUE(click("Canvas/SettingsPanel/Close"));

    relaunch();
    open_menu();
    // A reference to the live settings: the last check reads it again after a further press and
    // expects the new scale.
    const auto& kept = eng::user_settings(world());
    EXPECT_EQ(kept.graphics_quality, "low");
    EXPECT_FLOAT_EQ(kept.render_scale, 0.9f);
    EXPECT_EQ(kept.shadow_quality, "high");
    ASSERT_TRUE(click("Canvas/MainPanel/Settings"));
    EXPECT_EQ(text("RenderScaleLabel"), "Render scale 90%");
    EXPECT_FLOAT_EQ(component<eng::Slider>("Canvas/SettingsPanel/RenderScale").value, 0.9f);
    // Choosing a quality overrides the hand-set 0.9 with that quality's own scale of 1.0.
    ASSERT_TRUE(click("Canvas/SettingsPanel/QualityHigh"));
    EXPECT_FLOAT_EQ(kept.render_scale, 1.0f) << "a quality chosen again sets its own scale";
}

// Walks one row through the ways a change can end: a key in use is refused and the row keeps
// waiting, a free key binds, and Escape or closing the panel gives the change up.
TEST_F(MainMenu, AKeyChangedInTheSettingsPanelIsSavedAtOnceAndHoldsAtTheNextLaunch) {
    open_menu();
    // Runs two frames after the key goes down so the panel has handled it before the next check. A
    // failed assertion in here leaves the lambda, not the whole test.
    auto press = [&](const char* key) {
        ASSERT_TRUE(world().system<eng::InputSystem>()->press(key));
        frames(2);
    };
    auto key_shown = [&](const char* row) { return component<eng::Text>(std::string("Canvas/SettingsPanel/") + row + "/Key").text; };
    auto message = [&] { return component<eng::Text>("Canvas/SettingsPanel/KeyMessage").text; };
    ASSERT_TRUE(click("Canvas/MainPanel/Settings"));
    EXPECT_EQ(key_shown("Accelerate"), "W");
    EXPECT_EQ(key_shown("SteerLeft"), "A");
    EXPECT_EQ(key_shown("Pause"), "Escape");

    // Puts the row into waiting; its text says so until a key is taken or the change is given up.
    ASSERT_TRUE(click("Canvas/SettingsPanel/Accelerate/Change"));
    EXPECT_EQ(key_shown("Accelerate"), "press a key");
    // Brake's key is refused, and the row goes on waiting.
    press("s");
    EXPECT_EQ(message(), "S is already the key for Brake; press another key");
    // The refused S changes neither the saved binding nor the row's waiting state.
    EXPECT_EQ(eng::user_settings(world()).key_for("accelerate"), "w");
    EXPECT_EQ(key_shown("Accelerate"), "press a key");
    press("i");
    EXPECT_EQ(message(), "Accelerate: I");
    EXPECT_EQ(key_shown("Accelerate"), "I");
    // The summary line is rebuilt from the bindings, so its first letter follows the new key.
    EXPECT_EQ(component<eng::Text>("Canvas/SettingsPanel/Keys").text, "Drive I A S D, pause Escape");
    EXPECT_EQ(eng::read_user_settings(eng::user_settings(world()).file).key_for("accelerate"), "i")
        << "the file has it before the panel closes";
    press("k");
    EXPECT_EQ(key_shown("Accelerate"), "I") << "only the key after Change binds";

    // Escape gives a change up without closing the panel or pausing anything.
    ASSERT_TRUE(click("Canvas/SettingsPanel/Brake/Change"));
    press("escape");
    // Escape is the pause key, as the row above shows, but while a row waits it ends the change
    // instead of being taken as the new key or as a pause.
    EXPECT_EQ(message(), "Brake keeps S");
    EXPECT_EQ(key_shown("Brake"), "S");
    EXPECT_TRUE(active("Canvas/SettingsPanel"));

    // Closing the panel while a row waits gives that change up too.
    ASSERT_TRUE(click("Canvas/SettingsPanel/SteerLeft/Change"));
    ASSERT_TRUE(click("Canvas/SettingsPanel/Close"));
    // J is free, so it would have been bound had the row still been waiting behind the closed
    // panel.
    press("j");
    EXPECT_EQ(eng::user_settings(world()).key_for("steer_left"), "a");

    relaunch();
    open_menu();
    EXPECT_EQ(eng::user_settings(world()).key_for("accelerate"), "i");
    ASSERT_TRUE(click("Canvas/MainPanel/Settings"));
    EXPECT_EQ(key_shown("Accelerate"), "I");
    EXPECT_EQ(key_shown("SteerLeft"), "A");
    // The bindings come back after a relaunch, the last message does not.
    EXPECT_EQ(message(), "");
}

TEST_F(MainMenu, RateAndMoreGamesOpenTheirSettingsAddresses) {
    open_menu();
    // The expected addresses come from the settings in force, so the test holds whatever addresses
    // those contain.
    const std::string rate = eng::settings().get("rate_url");
    const std::string more = eng::settings().get("more_games_url");
    // Two missing addresses would make the comparison below meaningless, so the test stops here in
    // that case.
    ASSERT_FALSE(rate.empty());
    ASSERT_FALSE(more.empty());
    ASSERT_TRUE(click("Canvas/MainPanel/RateUs"));
    ASSERT_TRUE(click("Canvas/MainPanel/MoreGames"));
    // The list keeps the order of the presses; the rate button was first.
    EXPECT_EQ(shell().opened(), (std::vector<std::string>{rate, more}));
    // The state dump has to report the same opened addresses as the shell object.
    nlohmann::json dump = world().dump_state();
    EXPECT_EQ(dump["shell"]["opened"], nlohmann::json({rate, more}));
}

TEST_F(MainMenu, AnAddressMissingFromTheSettingsOpensNothingAndNamesTheKey) {
    open_menu();
    // Replaced after the menu has opened, so the buttons must look their address up when pressed
    // and not keep one from the opening.
    eng::set_settings(eng::Settings::from_text(R"({"rate_url": "https://example.org/rate"})", "thin settings"));
    eng::LogCapture log;
    ASSERT_TRUE(click("Canvas/MainPanel/MoreGames"));
    EXPECT_TRUE(shell().opened().empty());
    EXPECT_TRUE(log.contains("more_games_url"));
    // One missing key disables just its own button; the other still opens its address.
    ASSERT_TRUE(click("Canvas/MainPanel/RateUs"));
    EXPECT_EQ(shell().opened(), std::vector<std::string>{"https://example.org/rate"});
}

// Exit sets a request on the world and does not end the process, which is why the flag can be
// checked afterwards.
TEST_F(MainMenu, ExitAsksTheGameToQuit) {
    open_menu();
    EXPECT_FALSE(world().quit_requested());
    ASSERT_TRUE(click("Canvas/MainPanel/Exit"));
    EXPECT_TRUE(world().quit_requested());
}

// ---------------------------------------------------------------- what the scene data must hold

struct BrokenMenuCase {
    // Used in the test's name and in the name of its temporary directory, so it has to suit both.
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture. Each one edits the
    // parsed scene in place.
    void (*damage)(nlohmann::json& scene);
    const char* expected;  // part of the refusal message
};

void PrintTo(const BrokenMenuCase& c, std::ostream* os) { *os << c.name; }

// Searches the nodes and their children depth first and returns a reference into the tree, so an
// edit through it changes the scene itself. A node without an id compares as an empty one. When
// nothing matches, the result is a null value, which the recursion uses to go on with the next
// sibling.
nlohmann::json& find_node(nlohmann::json& nodes, std::string_view id) {
    for (auto& node : nodes) {
        if (node.value("id", "") == id) return node;
        if (node.contains("children"))
            if (auto& found = find_node(node["children"], id); !found.is_null()) return found;
    }
    // Static, because a reference to a local would be dead after the return.
    static nlohmann::json none;
    // Set to null on each miss, since a caller may have written through the reference earlier and
    // turned it into an object, which would then look like a match.
    none = nullptr;
    return none;
}

// Counts on the controller being the first component of the node with the id "menu".
nlohmann::json& menu_fields(nlohmann::json& scene) { return find_node(scene["objects"], "menu")["components"][0]["fields"]; }

// Each test works on a temporary copy of the scenes and templates, while clips and materials are
// still looked up in the source tree.
class BrokenMenuScene : public ::testing::TestWithParam<BrokenMenuCase> {
protected:
    void SetUp() override {
        eng::ClassState::reset_all();
        eng::Assets::set_root(source_root);  // clips and materials by name
    }
    void TearDown() override {
        // The error_code form does not throw, so a directory that cannot be removed does not break
        // the teardown and the class state is still reset.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
        eng::ClassState::reset_all();
    }
    const std::filesystem::path source_root = std::filesystem::path(TR_SOURCE_DIR) / "assets";
    std::filesystem::path root;
};

// The untouched scene has to load from the copy first. The refusal afterwards can then be put down
// to the damage and not to the copying or rewriting.
TEST_P(BrokenMenuScene, IsRefusedNamingWhatIsMissing) {
    const BrokenMenuCase& c = GetParam();
    std::ifstream in(source_root / "scenes" / "MainMenu.json");
    nlohmann::json scene = nlohmann::json::parse(in);

    // The process id and the case name keep tests that run at the same time out of each other's
    // directories.
    root = std::filesystem::temp_directory_path() / ("turret-rally-broken-menu-" + std::to_string(::getpid()) + c.name);
    std::filesystem::create_directories(root / "scenes");
    // The menu places the shipped templates (its ad layer among them).
    std::filesystem::copy(source_root / "templates", root / "templates", std::filesystem::copy_options::recursive);
    // Written from the parsed JSON, just as the damaged version will be, so the two differ in the
    // damage alone. The temporary stream closes at the end of the statement, before the loader
    // reads the file.
    std::ofstream(root / "scenes" / "MainMenu.json") << scene.dump();
    std::vector<std::string> errors;
    auto intact = std::make_shared<eng::data::JsonSceneSource>(root);
    ASSERT_NE(intact->prepare("MainMenu", errors), nullptr) << (errors.empty() ? "" : errors.front());

    c.damage(scene);
    std::ofstream(root / "scenes" / "MainMenu.json") << scene.dump();
    // A new source, so nothing the first one may have read before the damage is used again.
    auto source = std::make_shared<eng::data::JsonSceneSource>(root);
    EXPECT_EQ(source->prepare("MainMenu", errors), nullptr);
    std::string all;
    for (auto& e : errors) all += e + "\n";
    EXPECT_NE(all.find(c.expected), std::string::npos) << all;
    // The message must also name the file, so that whoever edits the scenes knows where to look.
    EXPECT_NE(all.find("MainMenu.json"), std::string::npos) << all;
}

// Each case damages one thing and expects a message that names the spot. Paths such as levels2/2
// count from 0 while object names count from 1, so that one is Level3. The component indices in
// the lambdas follow the order in the scene file and must move with it.
INSTANTIATE_TEST_SUITE_P(
    Damage, BrokenMenuScene,
    ::testing::Values(
        BrokenMenuCase{"LevelButtonWithoutLock",
                       [](nlohmann::json& s) {
                           // Child 0 is the label and child 1 the lock. Everything from 1 on is
                           // removed, since taking out the lock alone would move the next mark
                           // into its place.
                           auto& children = find_node(s["objects"], "env2_level3")["children"];
                           children.erase(children.begin() + 1, children.end());
                       },
                       "levels2/2 (\"Canvas/Environment2/Level3\") needs its lock overlay as child 1"},
        BrokenMenuCase{"LevelButtonWithoutItsMarks",
                       [](nlohmann::json& s) {
                           // Keeps the label and the lock, so the check for the lock passes and
                           // the one for the two marks is reached.
                           auto& children = find_node(s["objects"], "env1_level5")["children"];
                           children.erase(children.begin() + 2, children.end());
                       },
                       "levels1/4 (\"Canvas/Environment1/Level5\") needs its completed mark as child 2 and its "
                       "next-level mark as child 3"},
        BrokenMenuCase{"ChoiceOfAnUnknownKind",
                       [](nlohmann::json& s) {
                           find_node(s["objects"], "env3_weather2")["components"][3]["fields"]["choice"] = "season";
                       },
                       "choice \"season\" is none of \"environment\", \"mode\", \"weather\""},
        BrokenMenuCase{"ChoiceWithoutItsMarker",
                       [](nlohmann::json& s) { find_node(s["objects"], "env_button2")["components"][3]["fields"].erase("marker"); },
                       "marker is not set"},
        BrokenMenuCase{"EmptyGroup", [](nlohmann::json& s) { menu_fields(s)["levels4"] = nlohmann::json::array(); },
                       "levels4 needs at least one level button"},
        BrokenMenuCase{"CameraWithoutVehicleController",
                       [](nlohmann::json& s) { menu_fields(s)["cam"] = "#showcase_car"; },
                       "cam needs a VehicleCameraController"},
        BrokenMenuCase{"KeyRowMissing",
                       [](nlohmann::json& s) {
                           // Takes away the last of the five texts, so the row count is one short
                           // of the actions.
                           find_node(s["objects"], "settings_panel")["components"][2]["fields"]["key_texts"].erase(4);
                       },
                       "key_texts needs one text per action (5), has 4"},
        BrokenMenuCase{"NoMusicSlider", [](nlohmann::json& s) { menu_fields(s).erase("sound_slider"); },
                       "sound_slider is not set"},
        BrokenMenuCase{"AdLayerSwitchedOff",
                       [](nlohmann::json& s) { find_node(s["objects"], "ad_layer")["active"] = false; },
                       "admobads on \"AdLayer\" is disabled or on an inactive object"}),
    [](const ::testing::TestParamInfo<BrokenMenuCase>& p) { return std::string(p.param.name); });

// A level pop-up must offer exactly the weathers of the scene its levels open: the check reads
// the other scenes of the build list, so it runs on a whole copy of the assets.
TEST(ChooserSceneRule, APopUpOfferingWeathersItsSceneDoesNotHaveIsRefused) {
    // The first case changes nothing and has to load, which makes it the control for the other
    // two. The second turns the weathers 0, 1, 2 into 0, 1, 3; the third sends a level of a pop-up
    // without weathers to a scene that has four.
    struct Case {
        const char* name;
        void (*damage)(nlohmann::json& menu);
        const char* expected;  // empty: the scene stands
    } cases[] = {
        {"AsShipped", [](nlohmann::json&) {}, ""},
        {"Mode2OfferingDesertWithRain",
         [](nlohmann::json& s) { find_node(s["objects"], "env2_weather3")["components"][3]["fields"]["value"] = 3; },
         "level_panels/1 (\"Canvas/Environment2\") offers the weathers 0, 1, 3, but its levels' scene Mode2 changes with 0, 1, 2"},
        {"Mode3LevelsUnderAPopUpWithoutWeather",
         [](nlohmann::json& s) { find_node(s["objects"], "env4_level1")["components"][2]["fields"]["on_click"][1]["arg"] = "Mode3"; },
         "level_panels/3 (\"Canvas/Environment4\") offers the weathers none, but its levels' scene Mode3 changes with 0, 1, 2, 3"},
    };
    const std::filesystem::path shipped = std::filesystem::path(TR_SOURCE_DIR) / "assets";
    // The assets root is process-wide, so it is remembered here and put back after the loop for
    // the tests that follow.
    const std::filesystem::path root_before = eng::Assets::root();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs before each round, so class state from one load does not reach the next.
        eng::ClassState::reset_all();
        test_support::ScratchDir dir("tr-chooser-rule");
        const auto assets = dir / "assets";
        std::filesystem::copy(shipped, assets, std::filesystem::copy_options::recursive);
        // Points asset lookups at the copy, so the scene and the assets it names come from the
        // same tree.
        eng::Assets::set_root(assets);
        nlohmann::json menu = nlohmann::json::parse(test_support::read_file(assets / "scenes" / "MainMenu.json"));
        c.damage(menu);
        test_support::write_file(assets / "scenes" / "MainMenu.json", menu.dump());

        std::vector<std::string> errors;
        auto source = std::make_shared<eng::data::JsonSceneSource>(assets);
        // Only success or failure is kept; the prepared scene is dropped at once and not opened.
        const bool loads = source->prepare("MainMenu", errors) != nullptr;
        std::string all;
        for (auto& e : errors) all += e + "\n";
        if (*c.expected == 0) {
            EXPECT_TRUE(loads) << all;
        } else {
            EXPECT_FALSE(loads);
            EXPECT_NE(all.find(c.expected), std::string::npos) << all;
        }
    }
    eng::Assets::set_root(root_before);
    eng::ClassState::reset_all();
}

}  // namespace
