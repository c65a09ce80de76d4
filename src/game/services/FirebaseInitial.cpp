/*
 * Starts the service's dependency check when the object starts and treats its two kinds of failure
 * apart. A check that cannot even begin is caught and logged here, while the status of one that
 * runs reaches the callback.
 */
#include "game/services/FirebaseInitial.hpp"

#include <string>

#include "platform/analytics.hpp"
#include "platform/log.hpp"
#include "platform/registration.hpp"
#include "platform/world.hpp"

ENG_TYPE(FirebaseInitial, )

void FirebaseInitial::start() {
    std::shared_ptr<eng::analytics::PendingStatus> check;
    try {
        check = eng::analytics::service(&world()).check_and_fix_dependencies();
    } catch (...) {
        eng::Log::error("FirebaseInitial on " + game_object().path() + ": the dependency check could not start: " +
                        eng::analytics::failure_text(std::current_exception()));
        // No pending check exists on this path, so there is nothing to attach the callback to.
        return;
    }
    // May run on the service's own thread: it touches nothing but the log.
    check->then([](eng::analytics::DependencyStatus status) {
        if (status == eng::analytics::DependencyStatus::available) {
            eng::Log::error("FirebaseApp is Ready");
        } else {
            eng::Log::error("FirebaseApp is Not to use");
            eng::Log::error("Could not resolve all Firebase dependencies: " +
                            std::string(eng::analytics::to_string(status)));
        }
    });
}
