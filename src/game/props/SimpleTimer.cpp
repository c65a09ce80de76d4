/*
 * Counts timeLeft down by the frame's game time and writes it to the text, if one is set.
 */
#include "game/props/SimpleTimer.hpp"

#include <charconv>

#include "platform/registration.hpp"
#include "platform/world.hpp"

ENG_TYPE(SimpleTimer, t.field("text", &SimpleTimer::text); t.state("timeLeft", &SimpleTimer::timeLeft);)

std::string SimpleTimer::caption(float seconds_left) {
    char buffer[32];
    // to_chars writes no terminating zero, so the string is built up to result.ptr.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds_left);
    return "time Left:" + std::string(buffer, result.ptr);
}

void SimpleTimer::frame() {
    timeLeft -= world().delta_time();
    if (text) text->text = caption(timeLeft);
}
