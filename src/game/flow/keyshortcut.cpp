/*
 * Turns a bound key press into a press of one on-screen button. The key is looked up from the
 * settings on each frame, so a new binding takes effect without a restart.
 */
#include "game/flow/keyshortcut.hpp"

#include "game/frontend/settingsmenu.hpp"
#include "platform/input.hpp"
#include "platform/registration.hpp"
#include "platform/user_settings.hpp"
#include "platform/world.hpp"

ENG_TYPE(keyshortcut,
         t.field("action", &keyshortcut::action);
         t.field("buttons", &keyshortcut::buttons);
         t.rule([](const keyshortcut& k, eng::Validation& v) {
             if (eng::UserSettings::default_key_bindings().count(k.action) == 0)
                 v.fail("action \"" + k.action + "\" is not one of the player's key bindings");
             if (k.buttons.empty()) v.fail("buttons needs at least one button to press");
         });)

void keyshortcut::frame() {
    const std::string key = eng::user_settings(world()).key_for(action);
    if (key.empty() || !eng::input::key_down(world(), key)) return;
    // A key the settings panel is rebinding goes to its row, never to a button as well.
    if (const auto* menu = world().find_object_of_type<settingsmenu>(); menu && menu->takes_keys_now()) return;
    // Stops at the first button that accepts, so list order is priority and one key press cannot
    // pause and resume in the same frame.
    for (auto& button : buttons)
        if (button && button->invoke()) return;
}
