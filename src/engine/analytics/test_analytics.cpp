/*
 * Keeps event names in memory and completes dependency checks on worker threads, with one mutex
 * guarding all of its state.
 */
#include "test_analytics.hpp"

namespace eng::analytics {

std::shared_ptr<PendingStatus> TestAnalytics::check_and_fix_dependencies() {
    auto pending = std::make_shared<PendingStatus>();
    std::lock_guard lock(mutex_);
    ++checks_started_;
    // The status is copied under the lock, so a later set_dependency_status changes only later
    // checks.
    checks_.emplace_back([pending, status = status_] { pending->complete(status); });
    return pending;
}

void TestAnalytics::log_event(std::string_view name) {
    std::lock_guard lock(mutex_);
    // A refused event is not added to events().
    if (!failure_.empty()) throw SendRefused(failure_);
    events_.emplace_back(name);
}

void TestAnalytics::fail_sends(std::string message) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(message);
}

void TestAnalytics::set_dependency_status(DependencyStatus status) {
    std::lock_guard lock(mutex_);
    status_ = status;
}

void TestAnalytics::finish_checks() {
    std::vector<std::jthread> running;
    {
        // Threads are moved out under the lock but joined without it; a worker that called back
        // into this object during complete() would otherwise block on the mutex while this thread
        // waited for it.
        std::lock_guard lock(mutex_);
        running.swap(checks_);
    }
    for (auto& t : running)
        if (t.joinable()) t.join();
}

std::vector<std::string> TestAnalytics::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

int TestAnalytics::checks_started() const {
    std::lock_guard lock(mutex_);
    return checks_started_;
}

TestAnalytics& install_test_analytics(World& world) {
    auto backend = std::make_shared<TestAnalytics>();
    TestAnalytics& ref = *backend;
    world.set_service<AnalyticsService>(std::move(backend));
    return ref;
}

}  // namespace eng::analytics
