#pragma once
#include <string>
#include <vector>

#include "platform/behaviour.hpp"
#include "platform/ui.hpp"

// The goal of the chosen level as one line on the HUD ("Reach the finish", "Destroy 5
// enemies"), so a player knows what to do from the first second.
class levelgoal : public eng::Behaviour {
public:
    std::vector<std::string> goals;  // one line per level, indexed by "Selected_level"
    eng::Ref<eng::Text> label;       // where it shows; the Text on this object when unset

    void start() override;
};
