/*
 * Turns game events into analytics event names, sends them through the engine's analytics service
 * and writes matching lines to the log. Names are built by joining a prefix, the level and its
 * number with underscores. The building, sending and confirming log line run inside guarded, so an
 * exception there ends up in the log and does not reach the game code that reported the event.
 */
#include "game/services/CustomAnalytics.hpp"

#include <algorithm>

#include "game/state/prefs_keys.hpp"
#include "platform/analytics.hpp"
#include "platform/class_state.hpp"
#include "platform/log.hpp"
#include "platform/store.hpp"
#include "platform/world.hpp"

int CustomAnalytics::ConsentValue = -1;

// A friend, so the reset can reach the private cache.
struct CustomAnalyticsState {
    static void reset() { CustomAnalytics::ConsentValue = -1; }
};
ENG_CLASS_STATE(CustomAnalytics, { CustomAnalyticsState::reset(); });

namespace {

// Works on its own copy, so the caller's text is untouched. Only spaces are replaced: "Free Mode"
// becomes "Free_Mode".
std::string underscored(std::string text) {
    std::replace(text.begin(), text.end(), ' ', '_');
    return text;
}

void send(const eng::World& caller_world, const std::string& event_name) { eng::analytics::service(&caller_world).log_event(event_name); }

void log(const std::string& line) { eng::Log::info(line); }

}  // namespace

// Runs the body before returning, which is why the callers' lambdas can capture their arguments by
// reference. When sending throws, the rest of the body is skipped, so its "Analytics:" success
// lines are missing and the error line stands in their place.
void CustomAnalytics::guarded(const std::function<void()>& body) {
    try {
        body();
    } catch (...) {
        // current_exception gives the caught exception only while this handler is running, so the
        // text has to be taken here.
        log("Analytics: Error in Analytics: " + eng::analytics::failure_text(std::current_exception()));
    }
}

// This overload takes the number as an int and uses the level text as given, spaces included:
// "City" and 3 send "level_started_City_3". The first log line stands outside guarded, so it
// appears even when sending fails.
void CustomAnalytics::logLevelStarted(const eng::World& caller_world, const std::string& level, int levelNo) {
    log("level  " + level);
    guarded([&] {
        const std::string number = std::to_string(levelNo);
        send(caller_world, "level_started_" + level + "_" + number);
        log("Analytics: level_started" + level + "_" + number);
        log("Analytics: logLevelStarted:" + level + ":" + number);
    });
}

void CustomAnalytics::logNotificationOpened(const eng::World& caller_world, const std::string& level) {
    log("level  " + level);
    guarded([&] {
        send(caller_world, "Open_" + level);
        log("Analytics: Open_" + level);
    });
}

// Chosen by its extra string argument. Here the level does have its spaces replaced: "Free Mode"
// and "3" send "level_started_Free_Mode_3".
void CustomAnalytics::logLevelStarted(const eng::World& caller_world, const std::string& /*world*/, const std::string& level,
                                      const std::string& levelNo) {
    guarded([&] {
        const std::string label = underscored(level);
        send(caller_world, "level_started_" + label + "_" + levelNo);
        log("Analytics: level_started" + label + "_" + levelNo);
    });
}

void CustomAnalytics::logLevelFailed(const eng::World& caller_world, const std::string& level, const std::string& levelNo) {
    guarded([&] {
        const std::string label = underscored(level);
        send(caller_world, "level_failed_" + label + "_" + levelNo);
        log("Analytics: level_failed_" + label + "_" + levelNo);
    });
}

// The world appears only in the log, not in the event name, so levels with the same name and
// number in two worlds are counted as one event.
void CustomAnalytics::logLevelFailed(const eng::World& caller_world, const std::string& world, const std::string& level,
                                     const std::string& levelNo) {
    guarded([&] {
        const std::string label = underscored(level);
        send(caller_world, "level_failed_" + label + "_" + levelNo);
        log("Analytics: level_failed_" + label + "_" + levelNo);
        log("Analytics: logLevelFailed:" + world + ":" + label + ":" + levelNo);
    });
}

void CustomAnalytics::logLevelCompleted(const eng::World& caller_world, const std::string& level, const std::string& levelNo) {
    guarded([&] {
        const std::string label = underscored(level);
        send(caller_world, "level_completed_" + label + "_" + levelNo);
        log("Analytics: level_completed_" + label + "_" + levelNo);
    });
}

void CustomAnalytics::logLevelCompleted(const eng::World& caller_world, const std::string& /*world*/, const std::string& level,
                                        const std::string& levelNo) {
    guarded([&] {
        const std::string label = underscored(level);
        send(caller_world, "level_completed_" + label + "_" + levelNo);
        log("Analytics: level_completed_" + label + "_" + levelNo);
    });
}

// Sends the caller's name with no prefix, so keeping it distinct from the level events is up to
// the caller.
void CustomAnalytics::logDesignEvent(const eng::World& caller_world, const std::string& eventName) {
    guarded([&] {
        const std::string name = underscored(eventName);
        send(caller_world, name);
        log("Analytics: " + name);
    });
}

int CustomAnalytics::getConsentValue(const eng::World& caller_world) {
    if (ConsentValue <= 1) ConsentValue = caller_world.store().get_int(keys::ConsentValue, 0);
    return ConsentValue;
}
