/*
 * Turns a run's raw figures into the result panels' short texts, with plain functions that hold no
 * state.
 */
#include "game/flow/run_stats.hpp"

#include <cmath>
#include <cstdint>

std::string format_run_time(double seconds) {
    // The negated test catches NaN as well as negative times.
    if (!(seconds > 0)) seconds = 0;
    // Tenths counted in whole numbers: 59.99 s is 59.9, never 60.0.
    const auto tenths = static_cast<std::int64_t>(std::floor(seconds * 10.0 + 1e-6));
    // 75.25 s is 752 tenths: 1 minute, 15 whole seconds and 2 tenths, written 1:15.2.
    const std::int64_t minutes = tenths / 600;
    const std::int64_t rest = tenths % 600;
    const std::int64_t whole = rest / 10;
    return std::to_string(minutes) + (whole < 10 ? ":0" : ":") + std::to_string(whole) + "." +
           std::to_string(rest % 10);
}

std::string format_accuracy(int struck, int fired) {
    if (fired <= 0) return "No shots fired";
    if (struck < 0) struck = 0;
    // Widened before multiplying, because struck * 100 could overflow int; 2 of 3 gives 66.
    const long long percent = static_cast<long long>(struck) * 100 / fired;
    return std::to_string(percent) + "% (" + std::to_string(struck) + " of " + std::to_string(fired) + ")";
}

const char* fail_reason_caption(FailReason reason) {
    switch (reason) {
        case FailReason::time_out: return "Time ran out";
        case FailReason::destroyed: return "Your car was destroyed";
        case FailReason::failure_gate: return "You drove through the failure gate";
        case FailReason::unknown: break;
    }
    return "";
}
