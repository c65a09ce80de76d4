/*
 * Keeps log lines in two bounded in-memory queues, one for ordinary lines and one for machine
 * lines, and passes each new line to stderr (when echo is on) and to the registered sinks. All of
 * this lives in one process-wide state guarded by one mutex, which stays held while the sinks run.
 * LogCapture registers itself as such a sink and copies lines into its own list for later queries.
 */
#include "platform/log.hpp"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>

namespace eng {

namespace {
struct LogState {
    // Not recursive, and still held while publish runs, so a sink must not call back into Log or
    // it would block its own thread.
    std::mutex mutex;
    std::deque<LogLine> lines;
    std::deque<LogLine> machine_lines;
    std::size_t kept = Log::default_kept_lines;
    // Counts ordinary lines pushed out since the last clear; machine lines that fall out are not
    // counted.
    std::uint64_t dropped = 0;
    std::map<int, Log::Sink> sinks;
    int next_sink = 1;
    bool echo = false;
};
LogState& state() {
    static LogState s;
    return s;
}
}  // namespace

std::string_view to_string(LogLevel level) {
    switch (level) {
        case LogLevel::info: return "info";
        case LogLevel::warning: return "warning";
        case LogLevel::error: return "error";
    }
    return "info";
}

namespace {
void publish(LogState& s, const LogLine& line) {
    if (s.echo) std::fprintf(stderr, "[%s] %s\n", to_string(line.level).data(), line.text.c_str());
    for (auto& [id, sink] : s.sinks) sink(line);
}
}  // namespace

void Log::write(LogLevel level, std::string_view text) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // With kept at 3 and 3 lines stored, the fourth write removes the oldest first, so the queue
    // stays within the limit.
    if (s.lines.size() >= s.kept) {
        s.lines.pop_front();
        ++s.dropped;
    }
    s.lines.push_back({level, std::string(text)});
    publish(s, s.lines.back());
}

void Log::machine(LogLevel level, std::string_view text) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.machine_lines.size() >= s.kept) s.machine_lines.pop_front();
    s.machine_lines.push_back({level, std::string(text)});
    publish(s, s.machine_lines.back());
}

std::vector<LogLine> Log::machine_lines() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return {s.machine_lines.begin(), s.machine_lines.end()};
}

std::vector<LogLine> Log::lines() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return {s.lines.begin(), s.lines.end()};
}

std::size_t Log::line_count() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Total written since the last clear: five writes with kept at 3 give 3 stored + 2 dropped =
    // 5.
    return s.lines.size() + static_cast<std::size_t>(s.dropped);
}

std::uint64_t Log::dropped_count() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.dropped;
}

void Log::clear() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.lines.clear();
    s.machine_lines.clear();
    s.dropped = 0;
}

void Log::set_kept_lines(std::size_t lines) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // At least 1, because write and machine pop before they push, and a limit of 0 would make them
    // pop from an empty deque.
    s.kept = std::max<std::size_t>(lines, 1);
    while (s.lines.size() > s.kept) {
        s.lines.pop_front();
        ++s.dropped;
    }
    while (s.machine_lines.size() > s.kept) s.machine_lines.pop_front();
}

std::size_t Log::kept_lines() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.kept;
}

void Log::set_echo(bool on) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.echo = on;
}

int Log::add_sink(Sink sink) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    int id = s.next_sink++;
    s.sinks.emplace(id, std::move(sink));
    return id;
}

void Log::remove_sink(int id) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.sinks.erase(id);
}

LogCapture::LogCapture()
    : sink_id_(Log::add_sink([this](const LogLine& line) {
          std::lock_guard lock(mutex_);
          lines_.push_back(line);
      })) {}

// Removal takes the log mutex, so once it returns no sink call can still be using this object.
LogCapture::~LogCapture() { Log::remove_sink(sink_id_); }

std::vector<LogLine> LogCapture::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<std::string> LogCapture::texts() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (auto& l : lines_) out.push_back(l.text);
    return out;
}

bool LogCapture::contains(std::string_view text) const {
    std::lock_guard lock(mutex_);
    for (auto& l : lines_)
        if (l.text.find(text) != std::string::npos) return true;
    return false;
}

std::size_t LogCapture::count(std::string_view exact_text) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (auto& l : lines_)
        if (l.text == exact_text) ++n;
    return n;
}

}  // namespace eng
