#pragma once
// The local analytics backend: one JSON object per event ({"time": game seconds, "name": ...})
// appended to analytics.jsonl in the world's data directory, flushed per event. The dependency
// check answers "available" from a worker thread, as the real service answers later.
#include <filesystem>
#include <fstream>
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

private:
    const World& world_;
    std::mutex mutex_;
    std::filesystem::path open_path_;
    std::ofstream out_;
    std::vector<std::jthread> checks_;
};

// Installs the local backend as the world's analytics service.
JsonLinesAnalytics& install_local_analytics(World& world);

}  // namespace eng::analytics
