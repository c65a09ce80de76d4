#pragma once
// The engine's log: info, warning and error lines, safe to write from any thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class LogLevel { info, warning, error };

std::string_view to_string(LogLevel level);

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    using Sink = std::function<void(const LogLine&)>;

    static void info(std::string_view text) { write(LogLevel::info, text); }
    static void warning(std::string_view text) { write(LogLevel::warning, text); }
    static void error(std::string_view text) { write(LogLevel::error, text); }
    static void write(LogLevel level, std::string_view text);

    // A line about the machine the game runs on rather than the game: its audio device, its
    // display's pacing and frame times, a browser launched, a file drawn from the screen. It is
    // echoed and sinks hear it like any line, but it is kept apart from lines() (and so from the
    // state dump), because a replay on another machine, or headless, must reach the same dump.
    static void machine(LogLevel level, std::string_view text);
    // The newest machine lines since the last clear(), at most kept_lines() of them.
    static std::vector<LogLine> machine_lines();

    // The newest lines since the last clear(), in order, at most kept_lines() of them (older
    // ones are dropped, so a long run does not grow); the state dump reads it.
    static std::vector<LogLine> lines();
    // Lines written since the last clear(), the dropped ones included.
    static std::size_t line_count();
    // Lines written since the last clear() that are no longer kept.
    static std::uint64_t dropped_count();
    static void clear();

    static constexpr std::size_t default_kept_lines = 5000;
    // How many lines are kept (at least 1); fewer than are kept now drops the oldest at once.
    static void set_kept_lines(std::size_t lines);
    static std::size_t kept_lines();

    // Lines also go to stderr when echo is on (the executable turns it on, tests leave it off).
    static void set_echo(bool on);

    // Extra sinks are called under the log's lock, in the writer's thread.
    static int add_sink(Sink sink);
    static void remove_sink(int id);
};

// Collects the lines written while it lives; tests read them line by line.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> lines() const;
    std::vector<std::string> texts() const;
    bool contains(std::string_view text) const;  // some line contains text
    std::size_t count(std::string_view exact_text) const;

private:
    mutable std::mutex mutex_;
    std::vector<LogLine> lines_;
    int sink_id_;
};

}  // namespace eng
