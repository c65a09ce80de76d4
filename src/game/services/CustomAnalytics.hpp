#pragma once
#include <functional>
#include <string>

namespace eng { class World; }

// Turns a game moment into one event name and sends it, without parameters, to the analytics
// service of the caller's world (each operation takes it first, as `world()` of the caller).
// Every failure inside an event operation is caught and logged; callers never see one.
class CustomAnalytics {
public:
    CustomAnalytics() = delete;

    static void logLevelStarted(const eng::World& caller_world, const std::string& level, int levelNo);
    static void logNotificationOpened(const eng::World& caller_world, const std::string& level);
    static void logLevelStarted(const eng::World& caller_world, const std::string& world, const std::string& level, const std::string& levelNo);
    static void logLevelFailed(const eng::World& caller_world, const std::string& level, const std::string& levelNo);
    static void logLevelFailed(const eng::World& caller_world, const std::string& world, const std::string& level, const std::string& levelNo);
    static void logLevelCompleted(const eng::World& caller_world, const std::string& level, const std::string& levelNo);
    static void logLevelCompleted(const eng::World& caller_world, const std::string& world, const std::string& level, const std::string& levelNo);
    static void logDesignEvent(const eng::World& caller_world, const std::string& eventName);

private:
    friend struct CustomAnalyticsConsent;
    friend struct CustomAnalyticsState;

    static int getConsentValue(const eng::World& caller_world);
    static void guarded(const std::function<void()>& body);

    // -1 until first read; 2 and above stay cached for the rest of the process.
    static int ConsentValue;
};
