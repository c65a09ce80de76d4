#pragma once
// The local analytics backend: one JSON object per event ({"time": game seconds, "name": ...})
// appended to analytics.jsonl in the world's data directory, written per event as one whole line
// or not at all: a write the disk cuts short is taken back, so the next line never continues it. The dependency
// check runs on a worker thread, as the real service answers later, but its outcome is handed to
// the waiting continuations on the frame loop: at the frame_begin of the first frame after the
// check was asked for (that frame waits for a check still running). So a seed and a script give
// the same frames, log and state dump on every run.
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/analytics.hpp"

namespace eng::analytics {

class JsonLinesAnalytics : public AnalyticsService {
public:
    explicit JsonLinesAnalytics(const World& world) : world_(world) {}
    ~JsonLinesAnalytics() override;

    std::shared_ptr<PendingStatus> check_and_fix_dependencies() override;
    void log_event(std::string_view name) override;

    std::filesystem::path file() const;

    // Waits for every check asked for so far and completes its status in this thread. The world's
    // frame loop calls it through the backend's system; tests may call it between frames.
    void deliver_checks();

private:
    struct Check {
        std::shared_ptr<PendingStatus> pending;
        std::shared_ptr<DependencyStatus> outcome;  // written by the worker before it ends
        std::jthread worker;
    };
    void open_file(const std::filesystem::path& path);
    void close_file();

    const World& world_;
    std::mutex mutex_;
    std::filesystem::path open_path_;
    int fd_ = -1;
    // The file ends inside a line (an earlier run was killed mid-write, or a cut-short write could
    // not be taken back): the next event starts on a line of its own.
    bool ends_mid_line_ = false;
    std::vector<Check> checks_;
};

// Hands finished dependency checks to their continuations at the start of each frame.
class AnalyticsDelivery : public System {
public:
    explicit AnalyticsDelivery(std::shared_ptr<JsonLinesAnalytics> backend) : backend_(std::move(backend)) {}
    void frame_begin() override { backend_->deliver_checks(); }

private:
    std::shared_ptr<JsonLinesAnalytics> backend_;
};

// Installs the local backend as the world's analytics service, with its delivery system.
JsonLinesAnalytics& install_local_analytics(World& world);

}  // namespace eng::analytics
