#pragma once
#include <vector>

#include "platform/behaviour.hpp"
#include "platform/ui.hpp"

// The kill objective of a level, and the environment variant the menu chose.
class gp_manager : public eng::Behaviour {
public:
    static eng::Ref<gp_manager> instance;

    std::vector<int> Enemies_Lenght;
    int no_kills = 0;
    int counter_enemies = 0;
    int current_level = 0;
    eng::ObjectRef Levelfail_cam;
    eng::ObjectRef blood_splash;
    std::vector<eng::ObjectRef> Envs;
    eng::Ref<eng::Text> counter_player;

    void start() override;
    void Kill_Counter();
    void Level_Fail();
};
