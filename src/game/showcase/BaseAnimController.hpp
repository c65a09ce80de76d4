#pragma once
#include <string>

#include "platform/behaviour.hpp"
#include "platform/visuals.hpp"

// A showcase character: a column of on-screen buttons, each firing one trigger of the
// character's animator. The variants add buttons of their own after the base's five.
class BaseAnimController : public eng::Behaviour {
public:
    std::string _runTr;
    std::string _atack_0_Tr;
    std::string _dieTr;
    std::string _gd_Tr;
    eng::Ref<eng::Animator> _anim;

    void on_created() override;
    void gui() override;

protected:
    virtual void BaseButtons();
    // A button at the left column, 100 by 50, that fires `trigger`.
    void trigger_button(float x, float y, const char* caption, const std::string& trigger);
};
