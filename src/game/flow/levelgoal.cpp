/*
 * Writes the stored level's goal line into a label once, at start.
 */
#include "game/flow/levelgoal.hpp"

#include "game/state/prefs_keys.hpp"
#include "game/state/stored_index.hpp"
#include "platform/registration.hpp"
#include "platform/store.hpp"
#include "platform/world.hpp"

ENG_TYPE(levelgoal,
         t.field("goals", &levelgoal::goals);
         t.field("label", &levelgoal::label);
         t.rule([](const levelgoal& g, eng::Validation& v) {
             if (g.goals.empty()) v.fail("goals needs a line for every level");
             if (!g.label && !g.game_object().get_component<eng::Text>())
                 v.fail("needs a label, or a Text on its own object");
         });)

void levelgoal::start() {
    // A label set in the scene wins; the Text on this object is only the fallback.
    if (!label) label = game_object().get_component<eng::Text>();
    int level = clamp_stored_index(world().store().get_int(keys::Selected_level), goals.size(), "Selected_level");
    // With no label or a negative index, the text already in the scene stays.
    if (label && level >= 0) label->text = goals[static_cast<std::size_t>(level)];
}
