#include "json_lines_analytics.hpp"

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <system_error>

namespace eng::analytics {

// Checks never delivered (the world ends first) are only waited for: their continuations
// belong to a world that is going away.
JsonLinesAnalytics::~JsonLinesAnalytics() = default;

std::filesystem::path JsonLinesAnalytics::file() const { return world_.data_dir() / "analytics.jsonl"; }

std::shared_ptr<PendingStatus> JsonLinesAnalytics::check_and_fix_dependencies() {
    auto pending = std::make_shared<PendingStatus>();
    auto outcome = std::make_shared<DependencyStatus>(DependencyStatus::unavailable_other);
    // Every dependency of the local service is on this machine, so the check finds them all.
    std::jthread worker([outcome] { *outcome = DependencyStatus::available; });
    std::lock_guard lock(mutex_);
    checks_.push_back({pending, std::move(outcome), std::move(worker)});
    return pending;
}

void JsonLinesAnalytics::deliver_checks() {
    std::vector<Check> finished;
    {
        std::lock_guard lock(mutex_);
        finished.swap(checks_);
    }
    for (auto& check : finished) {
        check.worker.join();
        check.pending->complete(*check.outcome);
    }
}

void JsonLinesAnalytics::log_event(std::string_view name) {
    if (world_.data_dir().empty()) throw std::runtime_error("no data directory is set, so " + std::string(name) + " has nowhere to go");
    std::lock_guard lock(mutex_);
    auto path = file();
    if (!out_.is_open() || path != open_path_) {
        out_.close();
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        out_.clear();
        out_.open(path, std::ios::app | std::ios::binary);
        if (!out_) throw std::runtime_error(fmt::format("{}: cannot open for appending", path.string()));
        open_path_ = path;
    }
    nlohmann::json line{{"time", world_.game_time()}, {"name", name}};
    out_ << line.dump() << '\n';
    out_.flush();
    if (!out_) {
        out_.close();
        throw std::runtime_error(fmt::format("{}: writing the event {} failed", path.string(), name));
    }
}

namespace {
std::shared_ptr<JsonLinesAnalytics> make_local_analytics(World& world) {
    auto backend = std::make_shared<JsonLinesAnalytics>(world);
    world.set_service<AnalyticsService>(backend);
    return backend;
}
}  // namespace

JsonLinesAnalytics& install_local_analytics(World& world) {
    auto backend = make_local_analytics(world);
    world.add_system(std::make_unique<AnalyticsDelivery>(backend));
    return *backend;
}

namespace {
// Both the service and its delivery system, in every build: the game has no other analytics.
const SystemFactories local_analytics_factory("analytics", 81, [](World& world, const SystemOptions&) {
    return std::unique_ptr<System>(std::make_unique<AnalyticsDelivery>(make_local_analytics(world)));
});
}  // namespace

}  // namespace eng::analytics
