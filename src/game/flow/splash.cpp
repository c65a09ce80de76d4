#include "game/flow/splash.hpp"

#include "platform/registration.hpp"
#include "platform/world.hpp"

ENG_TYPE(splash, t.op("wait", &splash::wait);)

void splash::start() { invoke("wait", delay_seconds); }

void splash::wait() { world().load_scene(main_menu_index); }
