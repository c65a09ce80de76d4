#pragma once
#include <string>

// How the result panels write the figures of a run of a level.

// Why a level was lost, as the fail panel says it.
enum class FailReason { unknown, time_out, destroyed, failure_gate };

// "0:42.3": minutes, seconds and tenths, each part cut rather than rounded, so the panel never
// shows a time the run did not reach.
std::string format_run_time(double seconds);
// "75% (3 of 4)": the percentage cut to a whole number, so a single miss never reads 100%;
// "No shots fired" without a shot.
std::string format_accuracy(int struck, int fired);
// The fail panel's line for a reason; empty for a failure reported without one.
const char* fail_reason_caption(FailReason reason);
