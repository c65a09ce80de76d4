/*
 * Registers the probe so that the message "ping" reaches its method.
 */
#include "probe.hpp"

ENG_TYPE(Probe, t.op("ping", &Probe::ping);)
