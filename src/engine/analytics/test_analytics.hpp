#pragma once
// An analytics backend for tests: it remembers the events it was sent, can be told to refuse
// sends, and answers dependency checks with a chosen status from a worker thread.
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/analytics.hpp"

namespace eng::analytics {

class SendRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TestAnalytics : public AnalyticsService {
public:
    ~TestAnalytics() override { finish_checks(); }

    std::shared_ptr<PendingStatus> check_and_fix_dependencies() override;
    void log_event(std::string_view name) override;

    // Sends throw SendRefused with this message; an empty message lets them through again.
    void fail_sends(std::string message);
    void set_dependency_status(DependencyStatus status);
    // Waits until every check that was started has delivered its status.
    void finish_checks();

    std::vector<std::string> events() const;
    int checks_started() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> events_;
    std::string failure_;
    DependencyStatus status_ = DependencyStatus::available;
    int checks_started_ = 0;
    std::vector<std::jthread> checks_;
};

// Installs a fresh test backend as the world's analytics service.
TestAnalytics& install_test_analytics(World& world);

}  // namespace eng::analytics
