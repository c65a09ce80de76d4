#pragma once
// Client of the analytics service: a dependency check whose status arrives later, possibly on
// another thread, and events that carry a name and nothing else. The game reaches the client of
// its own world through analytics::service(&world()), which throws when none is installed.
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/world.hpp"

namespace eng::analytics {

// The first value means that every dependency the service needs is there.
enum class DependencyStatus : int {
    available = 0,
    unavailable_disabled,
    unavailable_invalid,
    unavailable_missing,
    unavailable_permission,
    unavailable_updating,
    unavailable_other,
};

inline std::string_view to_string(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::available: return "Available";
        case DependencyStatus::unavailable_disabled: return "UnavailableDisabled";
        case DependencyStatus::unavailable_invalid: return "UnavailableInvalid";
        case DependencyStatus::unavailable_missing: return "UnavailableMissing";
        case DependencyStatus::unavailable_permission: return "UnavailablePermission";
        case DependencyStatus::unavailable_updating: return "UnavailableUpdating";
        case DependencyStatus::unavailable_other: return "UnavailableOther";
    }
    return "Unknown";
}

// The answer to a dependency check. A continuation attached before the answer runs in the
// thread that delivers it; one attached after runs at once in the attaching thread.
class PendingStatus {
public:
    using Continuation = std::function<void(DependencyStatus)>;

    void then(Continuation continuation) {
        std::unique_lock lock(mutex_);
        if (!status_) {
            continuations_.push_back(std::move(continuation));
            return;
        }
        DependencyStatus status = *status_;
        lock.unlock();
        continuation(status);
    }

    void complete(DependencyStatus status) {
        std::vector<Continuation> waiting;
        {
            std::lock_guard lock(mutex_);
            if (status_) return;
            status_ = status;
            waiting.swap(continuations_);
        }
        for (auto& c : waiting) c(status);
    }

    std::optional<DependencyStatus> status() const {
        std::lock_guard lock(mutex_);
        return status_;
    }

private:
    mutable std::mutex mutex_;
    std::optional<DependencyStatus> status_;
    std::vector<Continuation> continuations_;
};

class AnalyticsService {
public:
    virtual ~AnalyticsService() = default;
    // Starts the check (and repair, where the service can) of what the service needs.
    virtual std::shared_ptr<PendingStatus> check_and_fix_dependencies() = 0;
    // Sends one event without parameters; throws when the event cannot be sent.
    virtual void log_event(std::string_view name) = 0;
};

class NoAnalyticsBackend : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The client installed as a service of the caller's own world.
inline AnalyticsService& service(const World* world) {
    AnalyticsService* client = world ? world->service<AnalyticsService>() : nullptr;
    if (!client)
        throw NoAnalyticsBackend(world ? "no analytics backend is installed in the world"
                                       : "no world was given, so no analytics backend is reachable");
    return *client;
}

// The full text of a caught failure: its kind (the exception's type) and its message.
std::string failure_text(const std::exception_ptr& failure);

}  // namespace eng::analytics
