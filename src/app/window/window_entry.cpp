/*
 * Holds the runner in a function-local static, which is built on first use, so set_runner can be
 * called from another file's static initialiser whatever order those run in.
 */
#include "app/window/window_entry.hpp"

#include <iostream>

namespace app::window {

namespace {
Runner& registered() {
    static Runner runner;
    return runner;
}
}  // namespace

bool set_runner(Runner runner) {
    registered() = std::move(runner);
    return true;
}

int run(Game& game, const Options& options, const RunHooks& hooks) {
    if (!registered()) {
        std::cerr << "this build has no window: run with --headless\n";
        return 2;
    }
    return registered()(game, options, hooks);
}

}  // namespace app::window
