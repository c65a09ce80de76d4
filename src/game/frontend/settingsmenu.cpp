#include "game/frontend/settingsmenu.hpp"

#include <cctype>

#include "platform/registration.hpp"
#include "platform/world.hpp"

ENG_TYPE(settingsmenu,
         t.field("effects_slider", &settingsmenu::effects_slider);
         t.field("fullscreen_toggle", &settingsmenu::fullscreen_toggle);
         t.field("keys_text", &settingsmenu::keys_text);
         t.op("OnEffectsVolume", &settingsmenu::OnEffectsVolume);
         t.op("OnFullscreen", &settingsmenu::OnFullscreen);)

namespace {
std::string shown(std::string key) {
    if (!key.empty()) key[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
    return key;
}
}  // namespace

std::string settingsmenu::describe_keys(const eng::UserSettings& s) {
    return "Drive " + shown(s.key_for("accelerate")) + " " + shown(s.key_for("steer_left")) + " " +
           shown(s.key_for("brake")) + " " + shown(s.key_for("steer_right")) + ", pause " + shown(s.key_for("pause"));
}

void settingsmenu::on_enabled() {
    const auto& s = eng::user_settings(world());
    // Widgets show the saved values; their handlers then only save what is already saved.
    if (effects_slider) effects_slider->set_value(s.effects_volume);
    if (fullscreen_toggle) fullscreen_toggle->set_is_on(s.fullscreen);
    if (keys_text) keys_text->text = describe_keys(s);
}

void settingsmenu::OnEffectsVolume() {
    if (!effects_slider) return;
    auto& s = eng::user_settings(world());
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
