#include "game/frontend/levelmarks.hpp"

#include <algorithm>

#include "game/frontend/mainmenucontroller.hpp"
#include "game/state/prefs_keys.hpp"
#include "platform/log.hpp"
#include "platform/registration.hpp"
#include "platform/store.hpp"
#include "platform/ui.hpp"
#include "platform/world.hpp"

namespace {

const std::vector<eng::Ref<eng::Button>>* group_buttons(const mainmenucontroller& menu, int group) {
    switch (group) {
        case 0: return &menu.levels1;
        case 1: return &menu.levels2;
        case 2: return &menu.levels3;
        case 3: return &menu.levels4;
        default: return nullptr;
    }
}

void rule_marks(const levelmarks& m, eng::Validation& v) {
    if (!m.menu) {
        v.fail("menu is not set: the mainmenucontroller whose level buttons are marked");
        return;
    }
    if (m.level_panels.size() != 4) v.fail("level_panels needs one pop-up per level group (4)");
    for (int g = 0; g < 4; ++g)
        for (std::size_t i = 0; i < group_buttons(*m.menu, g)->size(); ++i) {
            const auto& button = (*group_buttons(*m.menu, g))[i];
            if (button && button->transform().child_count() <= levelmarks::next_mark_child)
                v.fail("levels" + std::to_string(g + 1) + "/" + std::to_string(i) + " (\"" + button->game_object().path() +
                       "\") needs its completed mark as child 2 and its next-level mark as child 3");
        }
}

}  // namespace

ENG_TYPE(levelmarks,
         t.field("menu", &levelmarks::menu);
         t.field("level_panels", &levelmarks::level_panels);
         t.field("hide_on_return", &levelmarks::hide_on_return);
         t.field("show_on_return", &levelmarks::show_on_return);
         t.state("marked_group", &levelmarks::marked_group);
         t.state("marked_level", &levelmarks::marked_level);
         // After the menu's own opening, which opens the unlocked buttons.
         t.start_order(1);
         t.rule(rule_marks);)

void levelmarks::start() {
    mark_completed();
    const int next = mainmenucontroller::next_level;
    // Taken once: a later return to the menu (Home, the garage's Back) opens it as usual.
    mainmenucontroller::next_level = -1;
    if (next >= 0) open_on_next_level(next);
}

void levelmarks::mark_completed() {
    auto& store = world().store();
    for (int g = 0; g < 4; ++g) {
        const auto& buttons = *group_buttons(*menu, g);
        // Winning the highest open level raises the group's value by one, so every level below
        // the value has been won; a damaged negative value counts as none.
        const int unlocked = std::max(store.get_int(keys::unlock_levels_of_group[g]), 0);
        for (std::size_t i = 0; i < buttons.size() && static_cast<long long>(i) < unlocked; ++i)
            if (buttons[i] && buttons[i]->transform().child_count() > completed_mark_child)
                buttons[i]->transform().child(completed_mark_child).game_object().set_active(true);
    }
}

void levelmarks::open_on_next_level(int level) {
    const int group = world().store().get_int(keys::environmentselectvalue);
    if (group < 0 || group >= static_cast<int>(level_panels.size()) || !level_panels[static_cast<std::size_t>(group)]) {
        eng::Log::warning("levelmarks: the saved level group " + std::to_string(group) +
                          " has no level pop-up; the menu opens as usual");
        return;
    }
    menu->OnModeSelectClick();
    if (menu->Modes) menu->Modes->set_active(false);  // as a group's button leaves it, behind its pop-up
    for (auto& o : hide_on_return)
        if (o) o->set_active(false);
    for (auto& o : show_on_return)
        if (o) o->set_active(true);
    level_panels[static_cast<std::size_t>(group)]->set_active(true);

    // The last level won has no next one; a next level still locked is not offered.
    const auto& buttons = *group_buttons(*menu, group);
    if (level >= static_cast<int>(buttons.size())) return;
    const auto& button = buttons[static_cast<std::size_t>(level)];
    if (!button || !button->interactable || button->transform().child_count() <= next_mark_child) return;
    button->transform().child(next_mark_child).game_object().set_active(true);
    marked_group = group;
    marked_level = level;
}
