/*
 * Start records the time and schedules wait by its registered name; each frame then turns the
 * elapsed time into the bar's fill.
 */
#include "game/flow/splash.hpp"

#include <algorithm>

#include "platform/registration.hpp"
#include "platform/world.hpp"

ENG_TYPE(splash, t.field("loading_bar", &splash::loading_bar); t.op("wait", &splash::wait);)

void splash::start() {
    started_at_ = world().time();
    if (loading_bar) loading_bar->set_fill_amount(0);
    invoke("wait", delay_seconds);
}

void splash::frame() {
    // At 1.5 s the fill is 0.5; the clamp holds it at 1 afterwards.
    if (loading_bar) loading_bar->set_fill_amount(std::clamp((world().time() - started_at_) / delay_seconds, 0.0f, 1.0f));
}

void splash::wait() { world().load_scene(main_menu_index); }
