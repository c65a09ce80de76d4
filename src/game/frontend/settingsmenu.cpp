/*
 * Connects the settings panel's widgets to the user settings. Enabling the panel copies the saved
 * values into the widgets; the handlers carry changes back, save them and redraw what depends on
 * them. Key changes run as a small state machine on waiting_row: ChangeKey picks a row, frame
 * looks for a usable key, and take_key binds it, refuses it or ends the wait. Row numbers index
 * both actions() and key_texts, so the two have to stay in the same order.
 */
#include "game/frontend/settingsmenu.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "game/flow/CameraViews.hpp"
#include "platform/input.hpp"
#include "platform/registration.hpp"
#include "platform/vehicles.hpp"
#include "platform/world.hpp"

namespace {
// key_texts may be left empty as a whole, but a partly filled list fails, because a text is
// matched to its action by position alone.
void rule_rows(const settingsmenu& m, eng::Validation& v) {
    if (!m.key_texts.empty() && m.key_texts.size() != settingsmenu::actions().size())
        v.fail("key_texts needs one text per action (" + std::to_string(settingsmenu::actions().size()) + "), has " +
               std::to_string(m.key_texts.size()));
    for (std::size_t i = 0; i < m.key_texts.size(); ++i)
        if (!m.key_texts[i]) v.fail("key_texts/" + std::to_string(i) + " is not set");
}

// How the panel names an action; the handbrake is no row of the list but holds space.
std::string label_of(std::string_view action) {
    // Needed for the holder that rebind_key reports, which can be an action outside the rows. A
    // name unknown here comes back unchanged, so the message still says something.
    for (const auto& a : settingsmenu::actions())
        if (action == a.name) return a.label;
    return action == "handbrake" ? "Handbrake" : std::string(action);
}
}  // namespace

ENG_TYPE(settingsmenu,
         t.field("effects_slider", &settingsmenu::effects_slider);
         t.field("fullscreen_toggle", &settingsmenu::fullscreen_toggle);
         t.field("keys_text", &settingsmenu::keys_text);
         t.field("fixed_keys_text", &settingsmenu::fixed_keys_text);
         t.field("key_texts", &settingsmenu::key_texts);
         t.field("rebind_message", &settingsmenu::rebind_message);
         t.field("quality_text", &settingsmenu::quality_text);
         t.field("render_scale_slider", &settingsmenu::render_scale_slider);
         t.field("render_scale_text", &settingsmenu::render_scale_text);
         t.field("shadow_text", &settingsmenu::shadow_text);
         t.state("waiting_row", &settingsmenu::waiting_row);
         t.op("OnEffectsVolume", &settingsmenu::OnEffectsVolume);
         t.op("OnFullscreen", &settingsmenu::OnFullscreen);
         t.op("ChangeKey", &settingsmenu::ChangeKey);
         t.op("SetGraphicsQuality", &settingsmenu::SetGraphicsQuality);
         t.op("OnRenderScale", &settingsmenu::OnRenderScale);
         t.op("SetShadowQuality", &settingsmenu::SetShadowQuality);
         t.rule(rule_rows);)

const std::vector<settingsmenu::Action>& settingsmenu::actions() {
    // Built once, on the first call. The order is a contract: ChangeKey's argument and the
    // key_texts entries count along it, so a row inserted in the middle shifts the ones after it.
    // The first string is the name the settings look up, the second is only for display.
    static const std::vector<Action> rows{{"accelerate", "Accelerate"},
                                          {"brake", "Brake"},
                                          {"steer_left", "Steer left"},
                                          {"steer_right", "Steer right"},
                                          {"pause", "Pause"}};
    return rows;
}

// Only the first letter changes, so "space" becomes "Space"; an empty key stays empty. The cast to
// unsigned char matters because toupper is undefined for negative char values.
std::string settingsmenu::shown(std::string key) {
    if (!key.empty()) key[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
    return key;
}

namespace {
// "medium" -> "Medium"
std::string quality_label(std::string name) {
    if (!name.empty()) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}
}  // namespace

// Redraws the whole graphics part from the settings, whichever value changed. If setting the
// slider calls OnRenderScale, that finds the value already stored and returns, so the two do not
// chase each other.
void settingsmenu::show_graphics() {
    const auto& s = eng::user_settings(world());
    if (quality_text) quality_text->text = "Graphics: " + quality_label(s.graphics_quality);
    if (render_scale_slider) render_scale_slider->set_value(s.render_scale);
    // Rounds instead of cutting off: 0.756 shows as 76%, where a plain cast would give 75%.
    if (render_scale_text)
        render_scale_text->text = "Render scale " + std::to_string(static_cast<int>(std::lround(s.render_scale * 100))) + "%";
    if (shadow_text) shadow_text->text = "Shadows: " + quality_label(s.shadow_quality);
}

// An index outside the quality names is ignored. Unlike SetShadowQuality there is no shortcut for
// an equal value: choosing the current level applies it and saves again.
void settingsmenu::SetGraphicsQuality(int index) {
    const auto& names = eng::UserSettings::graphics_qualities();
    if (index < 0 || index >= static_cast<int>(names.size())) return;
    auto& s = eng::user_settings(world());
    s.set_graphics_quality(names[static_cast<std::size_t>(index)]);
    eng::save_user_settings(world());
    show_graphics();
}

void settingsmenu::OnRenderScale() {
    if (!render_scale_slider) return;
    auto& s = eng::user_settings(world());
    // Clamped before the comparison, so what is compared and saved is within range: a slider value
    // of 1.3 counts as 1.0.
    const float scale = std::clamp(render_scale_slider->value, eng::UserSettings::least_render_scale, 1.0f);
    if (s.render_scale == scale) return;
    // Has to be stored before show_graphics, whose slider update may come back into this handler
    // and must find the values equal.
    s.render_scale = scale;
    eng::save_user_settings(world());
    show_graphics();
}

void settingsmenu::SetShadowQuality(int index) {
    // Shadows share the list of graphics quality names, so an index means the same level in both
    // handlers.
    const auto& names = eng::UserSettings::graphics_qualities();
    if (index < 0 || index >= static_cast<int>(names.size())) return;
    auto& s = eng::user_settings(world());
    if (s.shadow_quality == names[static_cast<std::size_t>(index)]) return;
    s.shadow_quality = names[static_cast<std::size_t>(index)];
    eng::save_user_settings(world());
    show_graphics();
}

// Lists left between accelerate and brake, unlike the order of actions(). With w, a, s, d and p
// bound it reads "Drive W A S D, pause P".
std::string settingsmenu::describe_keys(const eng::UserSettings& s) {
    return "Drive " + shown(s.key_for("accelerate")) + " " + shown(s.key_for("steer_left")) + " " +
           shown(s.key_for("brake")) + " " + shown(s.key_for("steer_right")) + ", pause " + shown(s.key_for("pause"));
}

std::string settingsmenu::describe_fixed_keys() {
    std::string handbrake;
    // The table is searched by action because the key is what is wanted; if several keys held the
    // handbrake, the last would be shown.
    for (const auto& [key, action] : eng::fixed_drive_keys())
        if (action == "handbrake") handbrake = shown(key);
    return handbrake + " handbrake, " + shown(eng::CarCamera::mode_key) + " camera modes, " +
           shown(CameraViews::own_car_key) + " back to your car, arrows drive too";
}

// Call this after any change to waiting_row or to a binding, since the texts do not update by
// themselves. The waiting row shows the prompt instead of its key; with -1 no index matches, so
// the rows show their keys.
void settingsmenu::show_keys() {
    const auto& s = eng::user_settings(world());
    if (keys_text) keys_text->text = describe_keys(s);
    if (fixed_keys_text) fixed_keys_text->text = describe_fixed_keys();
    for (std::size_t i = 0; i < key_texts.size() && i < actions().size(); ++i)
        if (key_texts[i])
            key_texts[i]->text = static_cast<int>(i) == waiting_row ? "press a key" : shown(s.key_for(actions()[i].name));
}

void settingsmenu::say(const std::string& text) {
    if (rebind_message) rebind_message->text = text;
}

void settingsmenu::on_enabled() {
    const auto& s = eng::user_settings(world());
    // Widgets show the saved values; their handlers then only save what is already saved.
    if (effects_slider) effects_slider->set_value(s.effects_volume);
    if (fullscreen_toggle) fullscreen_toggle->set_is_on(s.fullscreen);
    // Cleared before show_keys, which would otherwise draw a row as still waiting.
    waiting_row = -1;
    say("");
    show_graphics();
    show_keys();
}

void settingsmenu::on_disabled() {
    // A panel closed while a row waits gives the change up; the next key is the game's again.
    waiting_row = -1;
}

void settingsmenu::OnEffectsVolume() {
    if (!effects_slider) return;
    auto& s = eng::user_settings(world());
    // Stops on_enabled's own set_value from causing a save. OnFullscreen does the same; both only
    // change the setting and touch no sound or window themselves.
    if (s.effects_volume == effects_slider->value) return;
    s.effects_volume = effects_slider->value;
    eng::save_user_settings(world());
}

void settingsmenu::OnFullscreen() {
    if (!fullscreen_toggle) return;
    auto& s = eng::user_settings(world());
    if (s.fullscreen == fullscreen_toggle->is_on) return;
    s.fullscreen = fullscreen_toggle->is_on;
    eng::save_user_settings(world());
}

void settingsmenu::ChangeKey(int row) {
    if (row < 0 || row >= static_cast<int>(actions().size())) {
        say("");
        return;
    }
    // Choosing another row during a wait moves the wait there, and show_keys then gives the
    // earlier row its key text back.
    waiting_row = row;
    say(std::string("Press a key for ") + actions()[static_cast<std::size_t>(row)].label + " (Escape: keep it)");
    show_keys();
}

void settingsmenu::frame() {
    if (waiting_row < 0) return;
    // Takes the first usable key and drops the others pressed in the same frame, so one wait never
    // handles two keys at once. rfind with position 0 tests only the start of the name.
    for (const std::string& key : eng::input::keys_down(world())) {
        // The click that pressed Change, or any other, is no key for driving.
        if (key.rfind("mouse ", 0) == 0 || key.rfind("gamepad ", 0) == 0) continue;
        take_key(key);
        return;
    }
}

// The frame test covers the rest of the frame in which a key ended the wait. If Escape ends it in
// frame 100, this stays true through frame 100 and is false in 101, so a caller can tell that the
// press was meant for the panel.
bool settingsmenu::takes_keys_now() const { return waiting_row >= 0 || key_taken_frame_ == world().frame_count(); }

void settingsmenu::take_key(std::string_view key) {
    if (waiting_row < 0) return;
    // Stamped before the outcome is known, so refused keys and Escape count as taken too.
    key_taken_frame_ = world().frame_count();
    // Refers into the static table, so it stays valid after waiting_row is reset below.
    const Action& row = actions()[static_cast<std::size_t>(waiting_row)];
    // Checked ahead of rebind_key, so Escape cancels and cannot be bound from this panel.
    if (key == "escape") {
        waiting_row = -1;
        say(std::string(row.label) + " keeps " + shown(eng::user_settings(world()).key_for(row.name)));
        show_keys();
        return;
    }
    auto& s = eng::user_settings(world());
    const eng::KeyRebind r = eng::rebind_key(s, row.name, key);
    using R = eng::KeyRebind::Result;
    // A key that is taken or unsuitable returns with waiting_row still set, so frame goes on
    // listening. The other results end the wait.
    switch (r.result) {
        case R::taken:
            say(shown(std::string(key)) + " is already the key for " + label_of(r.holder) + "; press another key");
            return;  // still waiting
        case R::not_a_key:
            say(shown(std::string(key)) + " cannot drive; press another key");
            return;
        case R::bound:
            // Only this result changed a binding, so only it saves before joining the common
            // ending.
            eng::save_user_settings(world());
            [[fallthrough]];
        case R::unchanged:
        case R::no_such_action:
            break;
    }
    waiting_row = -1;
    // Reads the key back from the settings instead of repeating the pressed one, so the message
    // gives the binding in force even when nothing changed.
    say(std::string(row.label) + ": " + shown(s.key_for(row.name)));
    show_keys();
}
