// The analytics layer: event names and log lines of every operation, failures caught and
// logged, the consent cache, and the dependency check's outcomes.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "engine/analytics/json_lines_analytics.hpp"
#include "engine/analytics/test_analytics.hpp"
#include "game/services/CustomAnalytics.hpp"
#include "game/services/FirebaseInitial.hpp"
#include "game/services_fixture.hpp"
#include "game/state/prefs_keys.hpp"
#include "platform/log.hpp"
#include "platform/store.hpp"

using namespace services_test;
using Strings = std::vector<std::string>;

// Reaches the private consent reader, which nothing in the game calls yet.
struct CustomAnalyticsConsent {
    // The call compiles only because CustomAnalytics grants this struct access by name, so it has
    // to stay at global scope under this name; inside the unnamed namespace below it would be a
    // different type.
    static int read(const eng::World& world) { return CustomAnalytics::getConsentValue(world); }
};

namespace {

// One row serves two tests. When the send succeeds the log must hold `before` followed by `after`;
// when it fails, `before` followed by one error line, because the exception skips whatever the
// operation writes after its send.
struct EventCase {
    const char* call;
    std::function<void(const eng::World&)> run;
    const char* event;
    Strings before;  // lines written before the send, outside the guard
    Strings after;   // lines written after the send
};

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. The strings are compared exactly. The overloads taking an int level keep spaces in
// names, while those taking a string level number turn each space into one underscore, so "Ice
// Bridge" with two spaces becomes "Ice__Bridge". The world argument, where there is one, never
// enters the event name.
const std::vector<EventCase>& event_cases() {
    static const std::vector<EventCase> cases = {
        {"logLevelStarted(GamePause, 3)", [](const eng::World& w) { CustomAnalytics::logLevelStarted(w, "GamePause", 3); },
         "level_started_GamePause_3", {"level  GamePause"},
         {"Analytics: level_startedGamePause_3", "Analytics: logLevelStarted:GamePause:3"}},
        {"logLevelStarted(Home Screen, 0) keeps the space",
         [](const eng::World& w) { CustomAnalytics::logLevelStarted(w, "Home Screen", 0); }, "level_started_Home Screen_0",
         {"level  Home Screen"},
         {"Analytics: level_startedHome Screen_0", "Analytics: logLevelStarted:Home Screen:0"}},
        {"logLevelStarted with a negative level", [](const eng::World& w) { CustomAnalytics::logLevelStarted(w, "LevelFailed", -2); },
         "level_started_LevelFailed_-2", {"level  LevelFailed"},
         {"Analytics: level_startedLevelFailed_-2", "Analytics: logLevelStarted:LevelFailed:-2"}},
        {"logNotificationOpened keeps spaces", [](const eng::World& w) { CustomAnalytics::logNotificationOpened(w, "daily gift"); },
         "Open_daily gift", {"level  daily gift"}, {"Analytics: Open_daily gift"}},
        {"logLevelStarted(world, level, levelNo)",
         [](const eng::World& w) { CustomAnalytics::logLevelStarted(w, "Desert World", "Night Run", "04"); }, "level_started_Night_Run_04",
         {}, {"Analytics: level_startedNight_Run_04"}},
        {"logLevelFailed(level, levelNo)", [](const eng::World& w) { CustomAnalytics::logLevelFailed(w, "Home Screen", "7"); },
         "level_failed_Home_Screen_7", {}, {"Analytics: level_failed_Home_Screen_7"}},
        {"logLevelFailed(world, level, levelNo)",
         [](const eng::World& w) { CustomAnalytics::logLevelFailed(w, "Snow World", "Ice  Bridge", "2"); }, "level_failed_Ice__Bridge_2", {},
         {"Analytics: level_failed_Ice__Bridge_2", "Analytics: logLevelFailed:Snow World:Ice__Bridge:2"}},
        {"logLevelCompleted(level, levelNo)", [](const eng::World& w) { CustomAnalytics::logLevelCompleted(w, "City Loop", "11"); },
         "level_completed_City_Loop_11", {}, {"Analytics: level_completed_City_Loop_11"}},
        {"logLevelCompleted(world, level, levelNo) ignores the world",
         [](const eng::World& w) { CustomAnalytics::logLevelCompleted(w, "Any World", "Dock", "1"); }, "level_completed_Dock_1", {},
         {"Analytics: level_completed_Dock_1"}},
        {"logDesignEvent", [](const eng::World& w) { CustomAnalytics::logDesignEvent(w, "shop opened twice"); }, "shop_opened_twice", {},
         {"Analytics: shop_opened_twice"}},
    };
    return cases;
}

// `a` is taken by value and extended as a copy, so the shared table rows are not changed by the
// tests that join them.
Strings concat(Strings a, const Strings& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The base fixture makes a new world without an analytics backend for each test, so a test that
// expects events has to install one first.
class AnalyticsTest : public ServicesWorld {};

// One backend serves all rows and its event list keeps growing, so each row checks that the list
// grew by exactly one and looks only at the last entry.
TEST_F(AnalyticsTest, EachOperationSendsItsEventNameAndWritesItsLines) {
    auto& backend = eng::analytics::install_test_analytics(*world);
    for (const auto& c : event_cases()) {
        SCOPED_TRACE(c.call);
        const auto sent_before = backend.events().size();
        // A new capture for each row keeps the lines of earlier rows out of the exact comparison
        // below.
        eng::LogCapture log;
        c.run(*world);
        auto events = backend.events();
        // This has to be an ASSERT: with no event recorded, `events.back()` on an empty list would
        // be undefined behaviour.
        ASSERT_EQ(events.size(), sent_before + 1);
        EXPECT_EQ(events.back(), c.event);
        EXPECT_EQ(log.texts(), concat(c.before, c.after));
        for (auto& line : log.lines()) EXPECT_EQ(line.level, eng::LogLevel::info);
    }
}

// Runs the same table against a backend that refuses every send. No operation may let the
// exception out, and each must leave its `before` lines plus a single error line.
TEST_F(AnalyticsTest, AFailingSendIsLoggedWithItsFullTextAndSwallowed) {
    auto& backend = eng::analytics::install_test_analytics(*world);
    backend.fail_sends("the service refused the event");
    // The expected text is a fixed prefix, then the qualified exception type, then the message
    // given to `fail_sends`, so a change to any of the three parts shows up here.
    const std::string error = "Analytics: Error in Analytics: eng::analytics::SendRefused: the service refused the event";
    for (const auto& c : event_cases()) {
        SCOPED_TRACE(c.call);
        eng::LogCapture log;
        EXPECT_NO_THROW(c.run(*world));
        EXPECT_EQ(log.texts(), concat(c.before, {error})) << "the lines after the send are not written";
    }
    // A refused send must not be recorded as an event, even after the whole table has run.
    EXPECT_TRUE(backend.events().empty());
}

// No backend is installed here, so the failure comes from looking one up rather than from a
// refused send. It has to go through the same guard and use the same log prefix.
TEST_F(AnalyticsTest, WithoutABackendEveryOperationLogsTheFailure) {
    eng::LogCapture log;
    EXPECT_NO_THROW(CustomAnalytics::logLevelStarted(*world, "GameResume", 1));
    auto texts = log.texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "level  GameResume");
    // `rfind` with position 0 can only match at the start, so this is a prefix test. The exception
    // type is fixed by it, while the message after the type is left open.
    EXPECT_EQ(texts[1].rfind("Analytics: Error in Analytics: eng::analytics::NoAnalyticsBackend: ", 0), 0u)
        << texts[1];
}

TEST_F(AnalyticsTest, LevelStartedReachesTheJsonLinesFile) {
    // The directory name joins the run's random seed and the fixture's address, to keep its files
    // apart from those of other tests. It is set before the backend is installed and before
    // anything is sent.
    world->set_data_dir(std::filesystem::temp_directory_path() /
                        ("tr-analytics-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                         std::to_string(reinterpret_cast<std::uintptr_t>(this))));
    // This is a copy, not a reference, because the path is still needed after the world has been
    // destroyed.
    const auto dir = world->data_dir();
    auto& backend = eng::analytics::install_local_analytics(*world);
    CustomAnalytics::logLevelStarted(*world, "Home Screen", 0);
    std::ifstream in(backend.file());
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(nlohmann::json::parse(line).at("name"), "level_started_Home Screen_0");
    // The reader is closed and the world destroyed before the directory is removed, since some
    // platforms refuse to delete a file that is still open. The fixture's destructor resets the
    // world again, which does nothing on an empty pointer.
    in.close();
    world.reset();
    std::filesystem::remove_all(dir);
}

// The stored value changes between reads to show which results stick. 0 and 1 are looked up again
// each time; once 2 has been read, the later 0 and 5 in the store go unnoticed.
TEST_F(AnalyticsTest, ConsentIsReadAgainUntilItIsTwoOrMoreThenCached) {
    auto& store = world->store();
    EXPECT_EQ(CustomAnalyticsConsent::read(*world), 0) << "nothing stored";
    store.set_int(keys::ConsentValue, 1);
    EXPECT_EQ(CustomAnalyticsConsent::read(*world), 1) << "0 is read again";
    store.set_int(keys::ConsentValue, 0);
    EXPECT_EQ(CustomAnalyticsConsent::read(*world), 0) << "1 is read again";
    store.set_int(keys::ConsentValue, 2);
    EXPECT_EQ(CustomAnalyticsConsent::read(*world), 2);
    store.set_int(keys::ConsentValue, 0);
    EXPECT_EQ(CustomAnalyticsConsent::read(*world), 2) << "2 stays cached";
    store.set_int(keys::ConsentValue, 5);
    EXPECT_EQ(CustomAnalyticsConsent::read(*world), 2);

    // Only class-wide state is cleared. The world and its store stay, so the 5 written above is
    // still there and is what the next read returns.
    eng::ClassState::reset_all();
    EXPECT_EQ(CustomAnalyticsConsent::read(*world), 5) << "a fresh launch reads the store again";
}

// Each outcome gets its own world, and the whole log is compared. The success line is expected at
// error level too, so filtering by level does not separate the outcomes.
TEST_F(AnalyticsTest, DependencyCheckOutcomesAreLoggedAtErrorLevel) {
    using eng::analytics::DependencyStatus;
    struct Case {
        DependencyStatus status;
        Strings lines;
    };
    for (const Case& c :
         {Case{DependencyStatus::available, {"FirebaseApp is Ready"}},
          Case{DependencyStatus::unavailable_missing,
               {"FirebaseApp is Not to use", "Could not resolve all Firebase dependencies: UnavailableMissing"}},
          Case{DependencyStatus::unavailable_updating,
               {"FirebaseApp is Not to use", "Could not resolve all Firebase dependencies: UnavailableUpdating"}}}) {
        // The last line differs in all three cases, so it is enough to tell which one failed.
        SCOPED_TRACE(c.lines.back());
        // This replaces both the world and the scene source, so the backend and the "Boot" scene
        // have to be set up again after it, in every round.
        fresh_world();
        auto& backend = eng::analytics::install_test_analytics(*world);
        backend.set_dependency_status(c.status);
        scenes->scenes["Boot"] = [](eng::World& w) { w.create_object("Analytics").add_component<FirebaseInitial>(); };
        eng::LogCapture log;
        open({"Boot"});
        // Opening the scene starts the check and this call completes it. The outcome lines are
        // compared only afterwards.
        backend.finish_checks();
        EXPECT_EQ(backend.checks_started(), 1);
        EXPECT_EQ(log.texts(), c.lines);
        for (auto& line : log.lines()) EXPECT_EQ(line.level, eng::LogLevel::error);
        frames(3);
        EXPECT_EQ(backend.checks_started(), 1) << "once per scene load, not per frame";
    }
}

// Loading "Boot" a second time builds a new object with a new component, and that one starts its
// own check although the first has not been finished yet.
TEST_F(AnalyticsTest, EachLoadOfTheSceneStartsANewCheck) {
    auto& backend = eng::analytics::install_test_analytics(*world);
    scenes->scenes["Boot"] = [](eng::World& w) { w.create_object("Analytics").add_component<FirebaseInitial>(); };
    open({"Boot"});
    load("Boot");
    backend.finish_checks();
    EXPECT_EQ(backend.checks_started(), 2);
}

// The message names both the component and its object. `contains` is used because other lines may
// stand in the log beside it.
TEST_F(AnalyticsTest, TheCheckWithoutABackendIsALoggedError) {
    scenes->scenes["Boot"] = [](eng::World& w) { w.create_object("Analytics").add_component<FirebaseInitial>(); };
    eng::LogCapture log;
    open({"Boot"});
    EXPECT_TRUE(log.contains("FirebaseInitial on Analytics: the dependency check could not start"));
}

}  // namespace
