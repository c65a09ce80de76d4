// The analytics backends: the JSON Lines file, the test backend and the dependency check.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <condition_variable>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "ads/scratch_dir.hpp"
#include "engine/analytics/json_lines_analytics.hpp"
#include "engine/analytics/test_analytics.hpp"
#include "platform/world.hpp"

using namespace eng::analytics;
using ads_test::ScratchDir;

namespace {

// Parsing throws on a line that is not whole JSON, so a test that reads through this also fails on
// a torn or glued line, not just on a wrong count. The newline that ends the file adds no empty
// entry, as getline stops there.
std::vector<nlohmann::json> read_lines(const std::filesystem::path& file) {
    std::vector<nlohmann::json> out;
    std::istringstream in(ads_test::read_text(file));
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
}

TEST(JsonLinesAnalytics, AppendsOneFlushedObjectPerEventToTheDataDirectory) {
    ScratchDir dir;
    eng::World world;
    // Neither folder is created by the test, so the send below passes only if the backend makes
    // the whole path itself.
    world.set_data_dir(dir / "nested" / "data");
    auto& backend = install_local_analytics(world);
    // Comparing addresses shows that the world hands out the very object that was installed, not a
    // second backend writing to the same file.
    EXPECT_EQ(&service(&world), &backend);

    service(&world).log_event("level_started_Home Screen_0");
    // Flushed per event: readable while the backend still has the file open.
    auto lines = read_lines(dir / "nested" / "data" / "analytics.jsonl");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].at("name"), "level_started_Home Screen_0");
    EXPECT_TRUE(lines[0].at("time").is_number());

    // The last check wants a strictly later time, so world time has to move between the two sends.
    world.step(0.5);
    service(&world).log_event("second");
    // The first read spells the path out and this one asks the backend for it, so together they
    // also hold file() to the real place.
    lines = read_lines(backend.file());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].at("name"), "second");
    EXPECT_GT(lines[1].at("time").get<double>(), lines[0].at("time").get<double>());
}

TEST(JsonLinesAnalytics, AppendsToTheEventsOfAnEarlierRun) {
    ScratchDir dir;
    // This earlier line ends with its newline, which makes it the plain append case; a file that
    // stops in the middle of a line has a test of its own below.
    ads_test::write_text(dir / "analytics.jsonl", "{\"time\":1.0,\"name\":\"earlier\"}\n");
    eng::World world;
    world.set_data_dir(dir.path());
    install_local_analytics(world).log_event("later");
    auto lines = read_lines(dir / "analytics.jsonl");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].at("name"), "earlier");
    EXPECT_EQ(lines[1].at("name"), "later");
}

TEST(JsonLinesAnalytics, RefusesASendItCannotStoreWithAMessageThatSaysWhy) {
    ScratchDir dir;
    struct Case {
        const char* what;
        std::filesystem::path data_dir;
        const char* message_part;
    };
    std::filesystem::create_directories(dir / "blocked" / "analytics.jsonl");  // a folder where the file goes
    // The empty path leaves the world without a data directory. In the second case the directory
    // exists, but the name of the file is taken by a folder and cannot be opened for writing.
    for (const Case& c : {Case{"no data directory", {}, "no data directory"},
                          Case{"file is a folder", dir / "blocked", "analytics.jsonl"}}) {
        SCOPED_TRACE(c.what);
        eng::World world;
        world.set_data_dir(c.data_dir);
        auto& backend = install_local_analytics(world);
        try {
            backend.log_event("e");
            // Reached only when the send returned normally. ADD_FAILURE records the failure and
            // does not throw, so the catch below is not entered and the next case still runs.
            ADD_FAILURE() << "the send went through";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
        }
    }
}

// The file may only grow to a few bytes past its size, as on a disk that is about to be full: a
// write past the limit is cut short (the rest fails with EFBIG instead of ending the process).
class FileSizeLimit {
public:
    // The signal is ignored before the limit goes down, because the default action of SIGXFSZ ends
    // the process at the first write past the limit.
    explicit FileSizeLimit(rlim_t bytes) : old_signal_(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &old_);
        // Starting from a copy keeps the hard limit as it was. Only the soft limit is lowered, and
        // a process may raise that again up to its hard limit without special rights, which the
        // destructor depends on.
        rlimit limited = old_;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    // Undone in the reverse order: the signal gets its old handler back only once no write can run
    // into the lowered limit.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_signal_);
    }
    // A copy would put the old limit back when it ends, possibly while the first object still
    // counts on the lowered one.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*old_signal_)(int);
};

// Unlike read_lines this does not parse, so it can return a file that holds a torn line.
std::vector<std::string> raw_lines(const std::filesystem::path& file) {
    std::vector<std::string> out;
    std::istringstream in(ads_test::read_text(file));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST(JsonLinesAnalytics, AWriteCutShortLeavesNoPartOfItsLineAndTheNextEventIsWhole) {
    ScratchDir dir;
    eng::World world;
    world.set_data_dir(dir.path());
    auto& backend = install_local_analytics(world);
    backend.log_event("level_started_LevelRestart_0");
    // These bytes serve twice: their count is the base of the limit, and their content is what the
    // file must hold again after each failed send.
    const std::string before = ads_test::read_text(backend.file());

    // The event's name alone has 27 characters, so 12 bytes of room always end inside the line.
    for (rlim_t room : {rlim_t{0}, rlim_t{12}}) {  // no byte fits, or a part of the line
        SCOPED_TRACE(::testing::Message() << room << " bytes of room");
        {
            // The limit counts the whole size of a file, not the bytes added, hence the sum. It
            // holds for every file this process writes, so the inner block confines it to the one
            // send and lifts it before the file is read back.
            FileSizeLimit full(before.size() + room);
            try {
                backend.log_event("level_started_Home Screen_0");
                ADD_FAILURE() << "the send went through";
            } catch (const std::runtime_error& e) {
                EXPECT_NE(std::string(e.what()).find("analytics.jsonl: writing the event level_started_Home Screen_0 failed"),
                          std::string::npos)
                    << e.what();
            }
        }
        EXPECT_EQ(ads_test::read_text(backend.file()), before) << "a part of a line is left";
    }

    // The same backend object must recover after two failed sends. Two lines are expected, the one
    // from before the loop and this one, since the refused events are not written later.
    backend.log_event("level_started_NextLevel_0");
    auto lines = read_lines(backend.file());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].at("name"), "level_started_NextLevel_0");
}

TEST(JsonLinesAnalytics, ALineTornByAnEarlierRunIsKeptAndTheNextEventStartsALineOfItsOwn) {
    ScratchDir dir;
    // The second line has neither its closing quote nor a newline, as when a run ended in the
    // middle of a write.
    const std::string torn = "{\"time\":1.0,\"name\":\"earlier\"}\n{\"time\":2.0,\"name\":\"level_sta";
    ads_test::write_text(dir / "analytics.jsonl", torn);
    eng::World world;
    world.set_data_dir(dir.path());
    install_local_analytics(world).log_event("later");
    const auto lines = raw_lines(dir / "analytics.jsonl");
    // Three lines are the whole one, the fragment and the new event. Without a newline put in
    // first, "later" would be glued to the fragment and only two would be counted.
    ASSERT_EQ(lines.size(), 3u) << ads_test::read_text(dir / "analytics.jsonl");
    EXPECT_EQ(lines[1], "{\"time\":2.0,\"name\":\"level_sta") << "what an earlier run left is never dropped";
    EXPECT_EQ(nlohmann::json::parse(lines[2]).at("name"), "later");
}

TEST(AnalyticsService, WithoutABackendTheClientIsAClearFailure) {
    eng::World world;
    EXPECT_THROW(service(&world), NoAnalyticsBackend);
    // A null world gets the same exception as a world without a backend.
    EXPECT_THROW(service(nullptr), NoAnalyticsBackend);
}

TEST(DependencyCheck, TheLocalServiceAnswersAvailableAtTheNextFrameOnTheFrameThread) {
    ScratchDir dir;
    eng::World world;
    world.set_data_dir(dir.path());
    install_local_analytics(world);

    // No lock guards these two variables. That works only because the answer arrives on this
    // thread inside step(), which the thread id check below confirms.
    std::vector<DependencyStatus> seen;
    std::thread::id delivered_on;
    auto answer = [&](DependencyStatus s) {
        seen.push_back(s);
        delivered_on = std::this_thread::get_id();
    };
    service(&world).check_and_fix_dependencies()->then(answer);
    // However early the worker finishes, nothing is delivered between frames.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(seen.empty());
    world.step(1.0 / 60.0);
    ASSERT_EQ(seen, std::vector{DependencyStatus::available});
    EXPECT_EQ(delivered_on, std::this_thread::get_id());

    // A later check waits for the next frame too, and is answered once.
    service(&world).check_and_fix_dependencies()->then(answer);
    // Still one: the second request has been made, but no frame has run since the first answer.
    EXPECT_EQ(seen.size(), 1u);
    world.step(1.0 / 60.0);
    EXPECT_EQ(seen.size(), 2u);
    world.step(1.0 / 60.0);
    EXPECT_EQ(seen.size(), 2u) << "each check is answered once";
}

TEST(DependencyCheck, PendingStatusRunsEachContinuationOnceWhicheverComesFirst) {
    // Traced through: the first continuation waits, complete() runs it with unavailable_missing,
    // the second complete() changes nothing, and a continuation added afterwards runs at once with
    // the stored answer. That gives the same status twice.
    PendingStatus before_answer;
    std::vector<DependencyStatus> seen;
    before_answer.then([&](DependencyStatus s) { seen.push_back(s); });
    EXPECT_TRUE(seen.empty());
    before_answer.complete(DependencyStatus::unavailable_missing);
    before_answer.complete(DependencyStatus::available);  // a second answer is ignored
    before_answer.then([&](DependencyStatus s) { seen.push_back(s); });
    EXPECT_EQ(seen, (std::vector{DependencyStatus::unavailable_missing, DependencyStatus::unavailable_missing}));
    EXPECT_EQ(before_answer.status(), DependencyStatus::unavailable_missing);
}

TEST(TestAnalytics, RecordsSendsRefusesOnDemandAndReportsTheChosenStatus) {
    eng::World world;
    auto& backend = install_test_analytics(world);
    service(&world).log_event("one");
    backend.fail_sends("offline");
    EXPECT_THROW(service(&world).log_event("two"), SendRefused);
    // An empty reason switches the refusals off again. The refused "two" leaves no trace in
    // events().
    backend.fail_sends("");
    service(&world).log_event("three");
    EXPECT_EQ(backend.events(), (std::vector<std::string>{"one", "three"}));

    backend.set_dependency_status(DependencyStatus::unavailable_updating);
    auto pending = service(&world).check_and_fix_dependencies();
    // The check is settled by this call and not by a world step, so it has to come before the
    // status is read.
    backend.finish_checks();
    EXPECT_EQ(pending->status(), DependencyStatus::unavailable_updating);
    EXPECT_EQ(backend.checks_started(), 1);
}

TEST(FailureText, NamesTheKindAndTheMessage) {
    struct Case {
        std::exception_ptr failure;
        const char* expected;
    };
    // The int is not a std::exception and has no what(), so its text falls back to a fixed phrase
    // after the type name. The other two show the type with its full namespace.
    for (const Case& c : {Case{std::make_exception_ptr(SendRefused("offline")), "eng::analytics::SendRefused: offline"},
                          Case{std::make_exception_ptr(std::out_of_range("index 4")), "std::out_of_range: index 4"},
                          Case{std::make_exception_ptr(42), "int: (no message)"}}) {
        EXPECT_EQ(failure_text(c.failure), c.expected);
    }
}

}  // namespace
