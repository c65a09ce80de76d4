#pragma once
#include <string>

#include "platform/behaviour.hpp"
#include "platform/ui.hpp"

// The first time a player starts level 1 of a scene, shows the controls for a few seconds: the
// player's own driving keys and the keys no settings row names (handbrake, camera modes, back
// to the car). Remembered in the player's settings, so it shows once per scene, not per launch.
class controlshint : public eng::Behaviour {
public:
    eng::ObjectRef hint;        // the panel, inactive in the scene data
    eng::Ref<eng::Text> text;   // where the controls are written
    float seconds = 8;          // how long it stays, in real time
    int level = 0;              // the level (saved "Selected_level") that shows it

    // "controls:<scene>": the name the player's settings remember it by.
    std::string hint_name() const;

    void start() override;
    void frame() override;

    float remaining = 0;  // seconds the hint still shows
};
