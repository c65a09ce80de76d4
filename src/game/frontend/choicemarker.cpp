/*
 * Compares the value a chooser button stands for with the value now held, and shows or hides the
 * marker child to match. The held value comes from the store for the environment and from the main
 * menu's static fields for the other two.
 */
#include "game/frontend/choicemarker.hpp"

#include "game/frontend/mainmenucontroller.hpp"
#include "game/state/prefs_keys.hpp"
#include "platform/registration.hpp"
#include "platform/store.hpp"
#include "platform/world.hpp"

ENG_TYPE(choicemarker,
         t.field("choice", &choicemarker::choice);
         t.field("value", &choicemarker::value);
         t.field("marks_unoffered", &choicemarker::marks_unoffered);
         t.field("marker", &choicemarker::marker);
         t.rule([](const choicemarker& c, eng::Validation& v) {
             if (!choicemarker::known_choice(c.choice))
                 v.fail("choice \"" + c.choice + "\" is none of \"environment\", \"mode\", \"weather\"");
             if (!c.marker) v.fail("marker is not set: the child that shows the choice is selected");
         });)

bool choicemarker::known_choice(std::string_view choice) {
    return choice == "environment" || choice == "mode" || choice == "weather";
}

int choicemarker::held() {
    if (choice == "environment") return world().store().get_int(keys::environmentselectvalue);
    if (choice == "mode") return mainmenucontroller::mode_env;
    // Whatever is neither environment nor mode counts as weather; the scene rule keeps other words
    // out.
    return mainmenucontroller::select_weather;
}

bool choicemarker::selected() {
    const int now = held();
    if (now == value) return true;
    if (!marks_unoffered) return false;
    const eng::Transform* row = transform().parent();
    if (!row) return true;
    for (int i = 0; i < row->child_count(); ++i) {
        const auto* other = row->child(i).game_object().get_component<choicemarker>();
        // If the menu holds 3 and a sibling offers 3, that sibling is marked instead; with no such
        // sibling this button is.
        if (other && other != this && other->choice == choice && other->value == now) return false;
    }
    return true;
}

void choicemarker::show() {
    if (!marker) return;
    const bool on = selected();
    // Runs every frame for mode and weather, so the marker is switched only on a change.
    if (marker->active_self() != on) marker->set_active(on);
}

void choicemarker::on_enabled() { show(); }

void choicemarker::frame() {
    if (choice != "environment") show();
}
