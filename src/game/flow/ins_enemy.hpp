#pragma once
#include "platform/behaviour.hpp"
#include "platform/world.hpp"

// Road trigger: the first time the player car enters it, it spawns the next enemy and
// companion of the level controller's lists (one rotation shared by every such trigger), and
// the companion blinks once.
class ins_enemy : public eng::Behaviour {
public:
    static int randomno;

    eng::TemplateRef Enemy_Genrator;  // not used here: the templates are the level controller's

    // Where the companion stands from the trigger, along the world axes.
    static constexpr eng::vec3 companion_offset{5, 0, -10};
    static constexpr float hide_after = 2.0f;
    static constexpr float show_after = 0.7f;

    void trigger_enter(eng::Collider& other) override;
    // Timed calls: hide the companion, then show it again and retire the trigger.
    void game_obj();
    void game_obj1();

    eng::ObjectRef current_car;
};
