// The log: levels, capture line by line, and writers on several threads at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/log.hpp"
#include "platform/world.hpp"

namespace {

// Puts the process-wide log back as the other tests expect it.
struct KeptLinesGuard {
    // Being a destructor, it also runs when a failed assertion leaves the test early. The guard is
    // declared first in each test, so it is destroyed after the capture and the world.
    ~KeptLinesGuard() {
        eng::Log::set_kept_lines(eng::Log::default_kept_lines);
        eng::Log::clear();
    }
};

TEST(Log, KeepsItsNewestLinesAndCountsTheDroppedOnesInTheDump) {
    KeptLinesGuard guard;
    // The log is shared by the whole process, so lines from earlier tests would otherwise upset
    // the exact counts below.
    eng::Log::clear();
    eng::Log::set_kept_lines(3);
    eng::LogCapture capture;
    for (int i = 0; i < 5; ++i) eng::Log::info("line " + std::to_string(i));
    EXPECT_EQ(capture.lines().size(), 5u) << "sinks see every line";
    auto kept = eng::Log::lines();
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept.front().text, "line 2");
    EXPECT_EQ(kept.back().text, "line 4");
    EXPECT_EQ(eng::Log::dropped_count(), 2u);
    EXPECT_EQ(eng::Log::line_count(), 5u);

    eng::World world;
    auto dump = world.dump_state();
    EXPECT_EQ(dump.at("log").size(), 3u);
    EXPECT_EQ(dump.at("log_kept"), 3);
    EXPECT_EQ(dump.at("log_dropped"), 2);

    // Of the five lines written, one stays, so the dropped count rises from 2 to 4 without a new
    // line being logged.
    eng::Log::set_kept_lines(1);
    EXPECT_EQ(eng::Log::lines().size(), 1u) << "a smaller ring drops at once";
    EXPECT_EQ(eng::Log::dropped_count(), 4u);
    // A size of zero is raised to one.
    eng::Log::set_kept_lines(0);
    EXPECT_EQ(eng::Log::kept_lines(), 1u) << "the newest line is always kept";
    eng::Log::clear();
    EXPECT_EQ(eng::Log::dropped_count(), 0u);
    EXPECT_EQ(eng::Log::line_count(), 0u);
}

TEST(Log, MachineLinesReachSinksButStayOutOfTheDump) {
    KeptLinesGuard guard;
    eng::Log::clear();
    eng::Log::set_kept_lines(2);
    eng::LogCapture capture;
    eng::Log::info("the level starts");
    // Three machine lines go into room for two, so the oldest of them is dropped. If they shared
    // the ring with game lines, "the level starts" would be pushed out too.
    for (int i = 0; i < 3; ++i) eng::Log::machine(eng::LogLevel::warning, "no audio device " + std::to_string(i));
    EXPECT_EQ(capture.count("no audio device 2"), 1u) << "sinks hear machine lines";
    ASSERT_EQ(eng::Log::machine_lines().size(), 2u) << "machine lines keep the same number of newest lines";
    EXPECT_EQ(eng::Log::machine_lines().back().level, eng::LogLevel::warning);

    eng::World world;
    auto dump = world.dump_state();
    EXPECT_EQ(dump.at("log"), nlohmann::json::array({{{"level", "info"}, {"text", "the level starts"}}}));
    EXPECT_EQ(dump.at("log_dropped"), 0) << "machine lines push out no game line";
    eng::Log::clear();
    EXPECT_TRUE(eng::Log::machine_lines().empty());
}

TEST(Log, ACaptureSeesTheLinesOfItsLifetimeInOrderWithTheirLevels) {
    eng::Log::info("before");
    std::vector<eng::LogLine> seen;
    {
        eng::LogCapture capture;
        eng::Log::info("one");
        // The same text is logged at two levels, so the count of 2 below shows that levels play no
        // part in it.
        eng::Log::warning("two");
        eng::Log::error("two");
        // Copied out because the capture ends with this block, while the levels are checked after
        // it.
        seen = capture.lines();
        EXPECT_EQ(capture.count("two"), 2u);
        EXPECT_EQ(capture.count("tw"), 0u) << "count compares whole lines";
        EXPECT_TRUE(capture.contains("tw"));
        EXPECT_FALSE(capture.contains("before"));
    }
    eng::Log::info("after");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].level, eng::LogLevel::info);
    EXPECT_EQ(seen[1].level, eng::LogLevel::warning);
    EXPECT_EQ(seen[2].level, eng::LogLevel::error);
    EXPECT_EQ(seen[0].text, "one");
}

TEST(Log, LinesFromManyThreadsArriveWholeAndNoneIsLost) {
    constexpr int threads = 8, per_thread = 2000;
    eng::LogCapture capture;
    // The log is not cleared here, so the writers' lines are counted from this starting point.
    const std::size_t before = eng::Log::line_count();
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < per_thread; ++i) {
                std::string text = "thread " + std::to_string(t) + " line " + std::to_string(i);
                if (i % 3 == 0)
                    eng::Log::error(text);
                else
                    eng::Log::info(text);
            }
        });
    // Reads on the main thread while the writers run, as the state dump does: from the first line
    // the writers wrote on, whenever the threads happen to start.
    while (eng::Log::line_count() == before) std::this_thread::yield();
    std::size_t longest = 0;
    for (int i = 0; i < 50; ++i) longest = std::max(longest, eng::Log::lines().size());
    // All writers must have finished before the totals are read, or lines still on their way would
    // look lost.
    for (auto& w : writers) w.join();
    EXPECT_GT(longest, before);

    auto texts = capture.texts();
    ASSERT_EQ(texts.size(), static_cast<std::size_t>(threads * per_thread));
    EXPECT_EQ(eng::Log::line_count() - before, static_cast<std::size_t>(threads * per_thread));
    // Thread and line number make each text unique, so a smaller set would mean that some line
    // arrived twice.
    std::set<std::string> distinct(texts.begin(), texts.end());
    EXPECT_EQ(distinct.size(), texts.size());
    // Each thread's own lines keep their order.
    std::vector<int> next(threads, 0);
    for (const auto& text : texts) {
        int t = 0, i = 0;
        ASSERT_EQ(std::sscanf(text.c_str(), "thread %d line %d", &t, &i), 2) << text;
        // Holds the number expected next from each thread. Lines of different threads may mix
        // freely, but a swap within one thread fails here.
        EXPECT_EQ(i, next[static_cast<std::size_t>(t)]++) << text;
    }
}

}  // namespace
