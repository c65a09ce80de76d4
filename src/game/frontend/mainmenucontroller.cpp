/*
 * Each scene start opens the level buttons that the saved progress allows, shows the coin balance
 * and hands the saved music volume to the slider. After that the code only reacts to operations
 * that scene widgets call by name through the ENG_TYPE table. The player's choices leave by two
 * routes: the level number and environment value go into the store, while mode_env and
 * select_weather stay in class statics. Recording a choice and loading a scene are separate
 * operations. levelmarks starts after this class, relies on the buttons already being open, and
 * takes next_level.
 */
#include "game/frontend/mainmenucontroller.hpp"

#include "game/flow/ins_enemy.hpp"
#include "game/props/camrotate.hpp"
#include "game/services/admobads.hpp"
#include "game/state/prefs_keys.hpp"
#include "platform/class_state.hpp"
#include "platform/log.hpp"
#include "platform/registration.hpp"
#include "platform/settings.hpp"
#include "platform/shell.hpp"
#include "platform/store.hpp"
#include "platform/user_settings.hpp"
#include "platform/vehicles.hpp"
#include "platform/world.hpp"

// These starting values are repeated in the ENG_CLASS_STATE block below, so a new static or a
// changed default has to go into both places.
eng::Ref<mainmenucontroller> mainmenucontroller::instance;
int mainmenucontroller::mode_env = 0;
int mainmenucontroller::select_weather = 0;
int mainmenucontroller::next_level = -1;
ENG_CLASS_STATE(mainmenucontroller, {
    mainmenucontroller::instance = {};
    mainmenucontroller::mode_env = 0;
    mainmenucontroller::select_weather = 0;
    mainmenucontroller::next_level = -1;
});

namespace {
// Failures are collected rather than stopping at the first one, so one pass over the scene reports
// every broken entry. The handlers below use loading, Modes, Carsfooter, cam and rootcam without a
// null test and depend on this rule to report a missing one. clip and totalcoins are left out
// because their users test them.
void rule_menu(const mainmenucontroller& m, eng::Validation& v) {
    const std::vector<eng::Ref<eng::Button>>* groups[] = {&m.levels1, &m.levels2, &m.levels3, &m.levels4};
    for (int g = 0; g < 4; ++g) {
        const auto& buttons = *groups[g];
        std::string name = "levels" + std::to_string(g + 1);
        if (buttons.empty()) v.fail(name + " needs at least one level button");
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            std::string where = name + "/" + std::to_string(i);
            if (!buttons[i]) {
                v.fail(where + " is not set");
                // The child check below dereferences the button, so an unset entry has to be left
                // here.
                continue;
            }
            // The overlay is child 1, so at least two children are needed: a button with only its
            // label has a count of 1, and 1 <= 1 fails.
            if (buttons[i]->transform().child_count() <= mainmenucontroller::lock_overlay_child)
                v.fail(where + " (\"" + buttons[i]->game_object().path() + "\") needs its lock overlay as child 1");
        }
    }
    if (!m.cam || !m.cam->get_component<eng::VehicleCameraController>())
        v.fail("cam needs a VehicleCameraController");
    if (!m.rootcam || !m.rootcam->get_component<camrotate>()) v.fail("rootcam needs a camrotate");
    if (!m.loading) v.fail("loading overlay is not set");
    if (!m.Modes) v.fail("Modes panel is not set");
    if (!m.Carsfooter) v.fail("Carsfooter panel is not set");
    if (!m.source) v.fail("source (the click sound) is not set");
    if (!m.bg_sound) v.fail("bg_sound is not set");
    if (!m.sound_slider) v.fail("sound_slider is not set");
}
}  // namespace

ENG_TYPE(mainmenucontroller,
         t.field("Enviroments", &mainmenucontroller::Enviroments);
         t.field("cam", &mainmenucontroller::cam);
         t.field("rootcam", &mainmenucontroller::rootcam);
         t.field("Modes", &mainmenucontroller::Modes);
         t.field("Carsfooter", &mainmenucontroller::Carsfooter);
         t.state("environmentvalue", &mainmenucontroller::environmentvalue);
         t.field("loading", &mainmenucontroller::loading);
         t.field("source", &mainmenucontroller::source);
         t.field("clip", &mainmenucontroller::clip);
         t.field("lockedsound", &mainmenucontroller::lockedsound);
         t.field("levels1", &mainmenucontroller::levels1);
         t.field("levels2", &mainmenucontroller::levels2);
         t.field("levels3", &mainmenucontroller::levels3);
         t.field("levels4", &mainmenucontroller::levels4);
         t.field("totalcoins", &mainmenucontroller::totalcoins);
         t.field("bg_sound", &mainmenucontroller::bg_sound);
         t.field("sound_slider", &mainmenucontroller::sound_slider);
         t.op("Unlock_levels1", &mainmenucontroller::Unlock_levels1);
         t.op("Select_env", &mainmenucontroller::Select_env);
         t.op("Selected_level1", &mainmenucontroller::Selected_level1);
         t.op("Selec_scene", &mainmenucontroller::Selec_scene);
         t.op("OnSelectEnvironmentValue", &mainmenucontroller::OnSelectEnvironmentValue);
         t.op("OnSelectEnvironment_mode2", &mainmenucontroller::OnSelectEnvironment_mode2);
         t.op("selectweather", &mainmenucontroller::selectweather);
         t.op("OnModeSelectClick", &mainmenucontroller::OnModeSelectClick);
         t.op("Onbackgarageclick", &mainmenucontroller::Onbackgarageclick);
         t.op("RateUs", &mainmenucontroller::RateUs);
         t.op("MoreGames", &mainmenucontroller::MoreGames);
         t.op("Yes_exit", &mainmenucontroller::Yes_exit);
         t.op("LoadFreeMode", &mainmenucontroller::LoadFreeMode);
         t.op("wait_play", &mainmenucontroller::wait_play);
         t.op("sound_vol", &mainmenucontroller::sound_vol);
         t.rule(rule_menu);)

void mainmenucontroller::start() {
    // Time scale belongs to the world, not to this menu, so a paused or slowed value left from
    // before is undone here.
    world().set_time_scale(1);
    instance = this;
    // Must happen in start: levelmarks runs next and offers the next level only if its button is
    // already interactable.
    Unlock_levels1();
    show_coins();
    ins_enemy::randomno = 0;
    admobads::instance->showBanner();
    // The music volume the player chose last time; the slider's handler applies it.
    if (sound_slider) sound_slider->set_value(eng::user_settings(world()).music_volume);
}

// The text is a snapshot of the balance; a later change in the store does not reach it until this
// is called again.
void mainmenucontroller::show_coins() {
    if (totalcoins) totalcoins->text = std::to_string(world().store().get_int(keys::total_coins));
}

// Opens indices 0 up to and including the stored value: with 2 stored and five buttons, 0, 1 and 2
// open; with 0 or -3, only the first does. It never locks anything, so the remaining buttons keep
// the state the scene gave them. The index is cast to a signed type because comparing a negative
// value as unsigned would make it huge and open the whole group.
void mainmenucontroller::open_group(const std::vector<eng::Ref<eng::Button>>& buttons, std::string_view key) {
    auto& store = world().store();
    // The key is read again before every step; a value past the last button opens them all.
    // The first level of a group is open as on a fresh install, whatever a damaged store holds:
    // a negative value would otherwise lock the player out of the whole group.
    for (std::size_t i = 0; i < buttons.size() && (i == 0 || static_cast<long long>(i) <= store.get_int(key)); ++i) {
        // An unset entry still uses up its index, so the buttons after it keep matching the saved
        // value.
        if (!buttons[i]) continue;
        buttons[i]->interactable = true;
        eng::Transform& t = buttons[i]->transform();
        if (t.child_count() > lock_overlay_child) t.child(lock_overlay_child).game_object().set_active(false);
    }
}

// Each group has its own key, so progress in one opens nothing in another. Calling this again is
// harmless, since it only opens buttons.
void mainmenucontroller::Unlock_levels1() {
    open_group(levels1, keys::Unlock_levels1);
    open_group(levels2, keys::Unlock_levels2);
    open_group(levels3, keys::Unlock_levels3);
    open_group(levels4, keys::Unlock_levels4);
}

void mainmenucontroller::play_click() {
    if (source && clip) source->play_one_shot(clip);
}

// Shows the object the binding passes, which must be set. No choice is recorded here;
// OnSelectEnvironmentValue does that.
void mainmenucontroller::Select_env(eng::ObjectRef envs) {
    play_click();
    envs->set_active(true);
}

// Covers the menu and stores the number as given, without a range check. The scene itself is
// loaded by Selec_scene.
void mainmenucontroller::Selected_level1(int number) {
    play_click();
    loading->set_active(true);
    world().store().set_int(keys::Selected_level, number);
}

void mainmenucontroller::Selec_scene(std::string scenes) { world().load_scene(scenes); }

// levelmarks later reads this value back as an index into its level_panels; one outside that list
// makes it log a warning and leave the menu as usual.
void mainmenucontroller::OnSelectEnvironmentValue(int n) { world().store().set_int(keys::environmentselectvalue, n); }

// Held in a static, so it outlives this menu object but, unlike the environment value, is not
// written to the store.
void mainmenucontroller::OnSelectEnvironment_mode2(int n) { mode_env = n; }

void mainmenucontroller::selectweather(int a) { select_weather = a; }

// One flag drives both components in opposite directions, so the vehicle camera controller and the
// rotating root camera do not run together.
void mainmenucontroller::switch_vehicle_view(bool vehicle_camera_on) {
    if (auto* controller = cam->get_component<eng::VehicleCameraController>()) controller->set_enabled(vehicle_camera_on);
    if (auto* rotator = rootcam->get_component<camrotate>()) rotator->set_enabled(!vehicle_camera_on);
}

// levelmarks also calls this when returning from a won level, then hides Modes again to put a
// level pop-up in its place.
void mainmenucontroller::OnModeSelectClick() {
    switch_vehicle_view(true);
    Modes->set_active(true);
}

void mainmenucontroller::Onbackgarageclick() {
    switch_vehicle_view(false);
    Carsfooter->set_active(false);
}

// With an empty setting the button simply does nothing.
void mainmenucontroller::open_setting_address(std::string_view setting_key) {
    std::string address = eng::settings().get(setting_key);
    if (!address.empty()) eng::shell::open_url(world(), address);
}

void mainmenucontroller::RateUs() { open_setting_address("rate_url"); }

void mainmenucontroller::MoreGames() { open_setting_address("more_games_url"); }

void mainmenucontroller::Yes_exit() { eng::shell::quit(world()); }

// The overlay goes up first and stays visible during the two-second wait. wait_play is named by
// string here, so renaming the method means changing this too.
void mainmenucontroller::LoadFreeMode() {
    loading->set_active(true);
    invoke("wait_play", free_mode_delay);
}

void mainmenucontroller::wait_play() { world().load_scene("FreeMode"); }

// The volume is applied on every call but saved only when it differs. When start puts the saved
// value into the slider, the music gets its volume without a needless write.
void mainmenucontroller::sound_vol() {
    bg_sound->volume = sound_slider->value;
    auto& settings = eng::user_settings(world());
    if (settings.music_volume != sound_slider->value) {
        settings.music_volume = sound_slider->value;
        eng::save_user_settings(world());
    }
}
