#pragma once
#include <functional>
#include <string>

// Turns a game moment into one event name and sends it, without parameters, to the analytics
// service. Every failure inside an event operation is caught and logged; callers never see one.
class CustomAnalytics {
public:
    CustomAnalytics() = delete;

    static void logLevelStarted(const std::string& level, int levelNo);
    static void logNotificationOpened(const std::string& level);
    static void logLevelStarted(const std::string& world, const std::string& level, const std::string& levelNo);
    static void logLevelFailed(const std::string& level, const std::string& levelNo);
    static void logLevelFailed(const std::string& world, const std::string& level, const std::string& levelNo);
    static void logLevelCompleted(const std::string& level, const std::string& levelNo);
    static void logLevelCompleted(const std::string& world, const std::string& level, const std::string& levelNo);
    static void logDesignEvent(const std::string& eventName);

private:
    friend struct CustomAnalyticsConsent;
    friend struct CustomAnalyticsState;

    static int getConsentValue();
    static void guarded(const std::function<void()>& body);

    // -1 until first read; 2 and above stay cached for the rest of the process.
    static int ConsentValue;
};
