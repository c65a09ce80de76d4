#pragma once
#include <string>
#include <vector>

#include "platform/behaviour.hpp"
#include "platform/ui.hpp"

// A key of the player's settings that presses an on-screen button, so the keyboard reaches
// the same handlers as the pointer: with "pause" bound to Escape, Escape presses the pause
// button while the level runs and the pause panel's Resume while it is paused, and on the menus
// and shops it is the Back key (a phone's back button arrives as Escape): it presses the open
// panel's Close, else the screen's Back. The first button of the list that a player could press
// now takes the key; modals are respected, and a key the settings panel is rebinding is left to
// it. The press is the game's own (`invoke`): a recording holds the key, which makes it again on
// replay.
class keyshortcut : public eng::Behaviour {
public:
    std::string action = "pause";  // an action of the player's key bindings
    std::vector<eng::Ref<eng::Button>> buttons;

    void frame() override;
};
