#include "game/frontend/mainmenucontroller.hpp"

#include "platform/class_state.hpp"
#include "platform/registration.hpp"

eng::Ref<mainmenucontroller> mainmenucontroller::instance;
int mainmenucontroller::mode_env = 0;
int mainmenucontroller::select_weather = 0;
ENG_CLASS_STATE(mainmenucontroller, {
    mainmenucontroller::instance = {};
    mainmenucontroller::mode_env = 0;
    mainmenucontroller::select_weather = 0;
});

ENG_TYPE(mainmenucontroller, )
