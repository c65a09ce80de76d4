#pragma once
#include <string>

#include "platform/behaviour.hpp"

// On a button of the run chooser: shows its marker child while the choice it stands for is the
// one the menu holds, so the player sees what the next run will use before it starts.
class choicemarker : public eng::Behaviour {
public:
    // What the button chooses: "environment" (the saved "environmentselectvalue": which levels,
    // so which scene), "mode" (the menu's mode_env: the scenery) or "weather" (select_weather).
    std::string choice = "mode";
    int value = 0;
    // For the weather that leaves a scene as built: also marked while the menu holds a weather
    // that none of this button's row offers, since such a value leaves the scene as built too.
    bool marks_unoffered = false;
    eng::ObjectRef marker;

    static bool known_choice(std::string_view choice);

    // The weather and scenery can change while the panel is open (the row's own buttons), the
    // environment only from a button that closes the panel, so it is read when the panel opens.
    void on_enabled() override;
    void frame() override;

    bool selected();

private:
    int held();
    void show();
};
