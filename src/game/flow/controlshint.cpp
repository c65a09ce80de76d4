/*
 * Shows a panel of driving keys once per scene name and takes it down again on a timer. start()
 * checks the saved level and the seen hints, records this one, fills the text and sets remaining;
 * frame() then counts remaining down and hides the panel when it runs out.
 */
#include "game/flow/controlshint.hpp"

#include "game/frontend/settingsmenu.hpp"
#include "game/state/prefs_keys.hpp"
#include "platform/registration.hpp"
#include "platform/store.hpp"
#include "platform/user_settings.hpp"
#include "platform/world.hpp"

ENG_TYPE(controlshint,
         t.field("hint", &controlshint::hint);
         t.field("text", &controlshint::text);
         t.field("seconds", &controlshint::seconds);
         t.field("level", &controlshint::level);
         t.state("remaining", &controlshint::remaining);
         t.rule([](const controlshint& c, eng::Validation& v) {
             if (!c.hint) v.fail("hint is not set: the panel that shows the controls");
             if (c.hint && c.hint->active_self()) v.fail("hint must be inactive in the scene data: it shows only the first time");
             if (!(c.seconds > 0)) v.fail("seconds must be above 0");
         });)

std::string controlshint::hint_name() const { return "controls:" + world().scene_name(); }

void controlshint::start() {
    if (world().store().get_int(keys::Selected_level) != level) return;
    auto& settings = eng::user_settings(world());
    if (settings.seen(hint_name())) return;
    // Recorded and saved before the panel appears, so leaving the level while it is still up
    // counts as seen.
    settings.seen_hints.insert(hint_name());
    eng::save_user_settings(world());
    if (text)
        text->text = settingsmenu::describe_keys(settings) + ". " + settingsmenu::describe_fixed_keys() +
                     ". Change keys in Settings.";
    hint->set_active(true);
    remaining = seconds;
}

void controlshint::frame() {
    // Zero means no hint is running, which is also the state when start() returned early.
    if (remaining <= 0) return;
    // Real time: a level paused at once still shows the hint for its full time.
    remaining -= world().unscaled_delta_time();
    if (remaining <= 0 && hint) hint->set_active(false);
}
