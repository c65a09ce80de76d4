#pragma once
#include <vector>

#include "platform/behaviour.hpp"

class mainmenucontroller;

// Beside the main menu: marks every level button the saved progress counts as completed, and
// when the menu opens after a won level's Next, opens the run chooser on that level group's
// pop-up with the next level marked, so the player goes on from where they were.
class levelmarks : public eng::Behaviour {
public:
    // Children of a level button, after its label (0) and lock overlay (1).
    static constexpr int completed_mark_child = 2;
    static constexpr int next_mark_child = 3;

    eng::Ref<mainmenucontroller> menu;
    // The level pop-up of each environment value ("environmentselectvalue"), as its button opens it.
    std::vector<eng::ObjectRef> level_panels;
    // What the Play button hides and shows on its way to the chooser.
    std::vector<eng::ObjectRef> hide_on_return;
    std::vector<eng::ObjectRef> show_on_return;

    int marked_group = -1;  // where the next level mark went, -1 for none
    int marked_level = -1;

    void start() override;

private:
    void mark_completed();
    void open_on_next_level(int level);
};
