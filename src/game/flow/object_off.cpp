/*
 * Enabling starts a sequence that waits out the lifetime, then deactivates the whole object.
 */
#include "game/flow/object_off.hpp"

#include "platform/registration.hpp"

ENG_TYPE(object_off, )

void object_off::on_enabled() { start_sequence(switch_off()); }

eng::Sequence object_off::switch_off() {
    co_await eng::WaitSeconds{lifetime};
    game_object().set_active(false);
}
