/*
 * Collects reset callbacks as ClassState objects are constructed and runs them in that order;
 * destroying one removes nothing.
 */
#include "platform/class_state.hpp"

#include <vector>

namespace eng {

namespace {
std::vector<std::function<void()>>& resets() {
    static std::vector<std::function<void()>> list;
    return list;
}
}  // namespace

ClassState::ClassState(std::function<void()> reset) { resets().push_back(std::move(reset)); }

void ClassState::reset_all() {
    for (auto& r : resets()) r();
}

}  // namespace eng
