#include "platform/log.hpp"

#include <cstdio>
#include <map>

namespace eng {

namespace {
struct LogState {
    std::mutex mutex;
    std::vector<LogLine> lines;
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

void Log::write(LogLevel level, std::string_view text) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.lines.push_back({level, std::string(text)});
    const LogLine& line = s.lines.back();
    if (s.echo) std::fprintf(stderr, "[%s] %s\n", to_string(level).data(), line.text.c_str());
    for (auto& [id, sink] : s.sinks) sink(line);
}

std::vector<LogLine> Log::lines() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.lines;
}

std::size_t Log::line_count() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.lines.size();
}

void Log::clear() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.lines.clear();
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
