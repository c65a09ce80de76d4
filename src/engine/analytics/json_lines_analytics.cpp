#include "json_lines_analytics.hpp"

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <system_error>

namespace eng::analytics {

JsonLinesAnalytics::~JsonLinesAnalytics() {
    for (auto& t : checks_)
        if (t.joinable()) t.join();
}

std::filesystem::path JsonLinesAnalytics::file() const { return world_.data_dir() / "analytics.jsonl"; }

std::shared_ptr<PendingStatus> JsonLinesAnalytics::check_and_fix_dependencies() {
    auto pending = std::make_shared<PendingStatus>();
    std::lock_guard lock(mutex_);
    checks_.emplace_back([pending] { pending->complete(DependencyStatus::available); });
    return pending;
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

JsonLinesAnalytics& install_local_analytics(World& world) {
    auto backend = std::make_shared<JsonLinesAnalytics>(world);
    JsonLinesAnalytics& ref = *backend;
    world.set_service<AnalyticsService>(std::move(backend));
    return ref;
}

}  // namespace eng::analytics

namespace {
const eng::SystemFactories local_analytics_factory("analytics", 81, [](eng::World& world, const eng::SystemOptions&) {
    eng::analytics::install_local_analytics(world);
    return std::unique_ptr<eng::System>();
});
}  // namespace
