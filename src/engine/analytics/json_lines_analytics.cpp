/*
 * Appends events to a file as they are logged and answers dependency checks in two steps. A check
 * starts a worker and queues it with its pending status; deliver_checks() later joins the worker
 * and completes the status in the calling thread. One mutex guards both the queue and the open
 * file, so events and checks may come from several threads. The descriptor stays open between
 * events and is reopened when the path changes or after its size could not be read.
 */
#include "json_lines_analytics.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <system_error>

namespace eng::analytics {

// Checks never delivered (the world ends first) are only waited for: their continuations
// belong to a world that is going away.
JsonLinesAnalytics::~JsonLinesAnalytics() { close_file(); }

std::filesystem::path JsonLinesAnalytics::file() const { return world_.data_dir() / "analytics.jsonl"; }

std::shared_ptr<PendingStatus> JsonLinesAnalytics::check_and_fix_dependencies() {
    auto pending = std::make_shared<PendingStatus>();
    // Shared with the worker, which writes it; it may be read only after the worker has been
    // joined.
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
        // The lock covers only the swap. Continuations run by complete() may log an event or ask
        // for another check, and both take this non-recursive mutex; a check asked for there waits
        // for the next delivery.
        std::lock_guard lock(mutex_);
        finished.swap(checks_);
    }
    for (auto& check : finished) {
        check.worker.join();
        check.pending->complete(*check.outcome);
    }
}

void JsonLinesAnalytics::open_file(const std::filesystem::path& path) {
    close_file();
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    // A failure to create the directory shows up here, as a failed open. O_RDWR rather than
    // write-only, because the last byte is read back below.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0) throw std::runtime_error(fmt::format("{}: cannot open for appending: {}", path.string(), std::strerror(errno)));
    open_path_ = path;
    struct stat st {};
    char last = '\n';
    ends_mid_line_ = fstat(fd_, &st) == 0 && st.st_size > 0 && pread(fd_, &last, 1, st.st_size - 1) == 1 && last != '\n';
}

void JsonLinesAnalytics::close_file() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void JsonLinesAnalytics::log_event(std::string_view name) {
    if (world_.data_dir().empty()) throw std::runtime_error("no data directory is set, so " + std::string(name) + " has nowhere to go");
    std::lock_guard lock(mutex_);
    auto path = file();
    // The path is worked out anew for each event, so a changed data directory moves the log to a
    // new file.
    if (fd_ < 0 || path != open_path_) open_file(path);
    // dump() escapes line breaks inside the name, so an event stays on one line. The leading
    // newline closes a fragment left by an earlier write.
    std::string line = (ends_mid_line_ ? "\n" : "") + nlohmann::json{{"time", world_.game_time()}, {"name", name}}.dump() + '\n';
    struct stat st {};
    if (fstat(fd_, &st) != 0) {
        // Saved first, since closing the file may change errno.
        const int error = errno;
        close_file();
        throw std::runtime_error(fmt::format("{}: cannot read its size: {}", path.string(), std::strerror(error)));
    }
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t n = ::write(fd_, line.data() + written, line.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes sets no errno, so it is reported as a full disk. The value is kept
        // before ftruncate() can overwrite it.
        const int error = n < 0 ? errno : ENOSPC;
        // Whole lines or none: what got out of a cut-short line is taken back.
        const bool taken_back = written == 0 || ftruncate(fd_, st.st_size) == 0;
        // After a successful take-back the flag keeps its old value: with 25 bytes of a line added
        // to a 120-byte file, cutting back to 120 restores the ending it had before.
        if (!taken_back) ends_mid_line_ = true;
        throw std::runtime_error(fmt::format("{}: writing the event {} failed ({}){}", path.string(), name,
                                             std::strerror(error),
                                             taken_back ? "" : "; a part of its line is left in the file"));
    }
    ends_mid_line_ = false;
}

namespace {
// The service and the delivery system must share this one backend, or checks would be queued where
// no frame delivers them. It keeps a reference to the world, which must outlive it.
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
