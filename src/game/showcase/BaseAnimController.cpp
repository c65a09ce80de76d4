/*
 * Draws the buttons shared by the showcase characters and turns a click into an animator trigger.
 * gui() calls the virtual BaseButtons, so a variant extends the set by overriding it and calling
 * the base version first.
 */
#include "game/showcase/BaseAnimController.hpp"

#include "platform/gui.hpp"
#include "platform/registration.hpp"

ENG_TYPE(BaseAnimController,
         t.field("_runTr", &BaseAnimController::_runTr);
         t.field("_atack_0_Tr", &BaseAnimController::_atack_0_Tr);
         t.field("_dieTr", &BaseAnimController::_dieTr);
         t.field("_gd_Tr", &BaseAnimController::_gd_Tr);
         t.state("_anim", &BaseAnimController::_anim);
         t.rule([](const BaseAnimController& c, eng::Validation& v) {
             // _anim is fetched once at creation and used without a test, so the animator has to
             // be there from the beginning.
             if (!c.game_object().get_component<eng::Animator>()) v.fail("needs an Animator on its own object");
         });)

void BaseAnimController::on_created() { _anim = game_object().get_component<eng::Animator>(); }

void BaseAnimController::gui() { BaseButtons(); }

void BaseAnimController::trigger_button(float x, float y, const char* caption, const std::string& trigger) {
    if (eng::gui::button({x, y, 100, 50}, caption)) _anim->set_trigger(trigger);
}

void BaseAnimController::BaseButtons() {
    trigger_button(10, 10, "Run", _runTr);
    trigger_button(10, 80, "Atack_0", _atack_0_Tr);
    trigger_button(10, 380, "GetDamage", _gd_Tr);
    trigger_button(10, 500, "Die", _dieTr);
    // Measured from the right edge: a screen 800 wide puts it at 690, leaving a margin of 10.
    trigger_button(static_cast<float>(eng::gui::screen_width()) - 110, 10, "Idle", "Idle");
}
