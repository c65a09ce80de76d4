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

std::string underscored(std::string text) {
    std::replace(text.begin(), text.end(), ' ', '_');
    return text;
}

void send(const std::string& event_name) { eng::analytics::service().log_event(event_name); }

void log(const std::string& line) { eng::Log::info(line); }

}  // namespace

void CustomAnalytics::guarded(const std::function<void()>& body) {
    try {
        body();
    } catch (...) {
        log("Analytics: Error in Analytics: " + eng::analytics::failure_text(std::current_exception()));
    }
}

void CustomAnalytics::logLevelStarted(const std::string& level, int levelNo) {
    log("level  " + level);
    guarded([&] {
        const std::string number = std::to_string(levelNo);
        send("level_started_" + level + "_" + number);
        log("Analytics: level_started" + level + "_" + number);
        log("Analytics: logLevelStarted:" + level + ":" + number);
    });
}

void CustomAnalytics::logNotificationOpened(const std::string& level) {
    log("level  " + level);
    guarded([&] {
        send("Open_" + level);
        log("Analytics: Open_" + level);
    });
}

void CustomAnalytics::logLevelStarted(const std::string& /*world*/, const std::string& level,
                                      const std::string& levelNo) {
    guarded([&] {
        const std::string label = underscored(level);
        send("level_started_" + label + "_" + levelNo);
        log("Analytics: level_started" + label + "_" + levelNo);
    });
}

void CustomAnalytics::logLevelFailed(const std::string& level, const std::string& levelNo) {
    guarded([&] {
        const std::string label = underscored(level);
        send("level_failed_" + label + "_" + levelNo);
        log("Analytics: level_failed_" + label + "_" + levelNo);
    });
}

void CustomAnalytics::logLevelFailed(const std::string& world, const std::string& level,
                                     const std::string& levelNo) {
    guarded([&] {
        const std::string label = underscored(level);
        send("level_failed_" + label + "_" + levelNo);
        log("Analytics: level_failed_" + label + "_" + levelNo);
        log("Analytics: logLevelFailed:" + world + ":" + label + ":" + levelNo);
    });
}

void CustomAnalytics::logLevelCompleted(const std::string& level, const std::string& levelNo) {
    guarded([&] {
        const std::string label = underscored(level);
        send("level_completed_" + label + "_" + levelNo);
        log("Analytics: level_completed_" + label + "_" + levelNo);
    });
}

void CustomAnalytics::logLevelCompleted(const std::string& /*world*/, const std::string& level,
                                        const std::string& levelNo) {
    guarded([&] {
        const std::string label = underscored(level);
        send("level_completed_" + label + "_" + levelNo);
        log("Analytics: level_completed_" + label + "_" + levelNo);
    });
}

void CustomAnalytics::logDesignEvent(const std::string& eventName) {
    guarded([&] {
        const std::string name = underscored(eventName);
        send(name);
        log("Analytics: " + name);
    });
}

int CustomAnalytics::getConsentValue() {
    if (ConsentValue <= 1) {
        // Without a running world there is no store to read; the cache stays as it is.
        if (auto* world = eng::World::current()) ConsentValue = world->store().get_int(keys::ConsentValue, 0);
    }
    return ConsentValue;
}
