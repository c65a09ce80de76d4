#pragma once
#include <string>

#include "platform/behaviour.hpp"

// A screen's way out: a button bound to Open loads the scene it names, the main menu unless the
// scene data says otherwise.
class scenelink : public eng::Behaviour {
public:
    std::string scene_name = "MainMenu";

    void Open();
};
