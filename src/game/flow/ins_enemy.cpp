#include "game/flow/ins_enemy.hpp"

#include "platform/class_state.hpp"
#include "platform/registration.hpp"

int ins_enemy::randomno = 0;
ENG_CLASS_STATE(ins_enemy, { ins_enemy::randomno = 0; });

ENG_TYPE(ins_enemy, )
