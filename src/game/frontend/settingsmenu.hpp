#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/behaviour.hpp"
#include "platform/ui.hpp"
#include "platform/user_settings.hpp"

// The settings panel: effects volume and fullscreen (the music slider is the menu's own), the
// graphics quality (Low, Medium, High, each setting a render scale and shadow quality, which the
// player may then change on their own), and the driving keys, each with a Change button that takes the next key pressed. Escape gives up
// a change; a key another action has is refused with a message naming that action, and the
// panel goes on waiting for another key. Every change is written to the player's settings file
// at once, so it holds at the next launch.
class settingsmenu : public eng::Behaviour {
public:
    struct Action {
        const char* name;   // as key_bindings knows it
        const char* label;  // as the panel shows it
    };
    // The rows of the rebinding list, in the order of key_texts and of ChangeKey's argument.
    static const std::vector<Action>& actions();

    eng::Ref<eng::Slider> effects_slider;
    eng::Ref<eng::Toggle> fullscreen_toggle;
    eng::Ref<eng::Text> keys_text;
    eng::Ref<eng::Text> fixed_keys_text;  // the keys no row rebinds: handbrake, camera, arrows
    std::vector<eng::Ref<eng::Text>> key_texts;  // the key each row's action has
    eng::Ref<eng::Text> rebind_message;
    eng::Ref<eng::Text> quality_text;         // "Graphics: Medium"
    eng::Ref<eng::Slider> render_scale_slider;
    eng::Ref<eng::Text> render_scale_text;    // "Render scale 75%"
    eng::Ref<eng::Text> shadow_text;          // "Shadows: Medium"
    int waiting_row = -1;  // the row whose Change button waits for a key, or -1

    // Each time the panel opens, its widgets show the saved values.
    void on_enabled() override;
    void on_disabled() override;
    void frame() override;

    void OnEffectsVolume();
    void OnFullscreen();
    // 0 low, 1 medium, 2 high; anything else changes nothing.
    void SetGraphicsQuality(int index);
    void OnRenderScale();
    void SetShadowQuality(int index);
    // Waits for the next key pressed, for the action of that row.
    void ChangeKey(int row);
    // What a key pressed while a row waits does: binds it, refuses it or gives up the change.
    void take_key(std::string_view key);
    // Whether a key pressed now belongs to the rebinding list: a row waits for one, or took one
    // earlier in this frame (Escape giving up a change is no Back key).
    bool takes_keys_now() const;

    // "Drive W A S D, pause Escape" from the bindings.
    static std::string describe_keys(const eng::UserSettings& settings);
    // "Space handbrake, C camera modes, V back to your car, arrows drive too": the keys that
    // do the same whatever the bindings say.
    static std::string describe_fixed_keys();
    // A key name as the panel shows it: "W", "Escape", "Left shift".
    static std::string shown(std::string key);

private:
    void show_graphics();
    void show_keys();
    void say(const std::string& text);

    std::uint64_t key_taken_frame_ = ~std::uint64_t{0};
};
