#pragma once
// Class-wide (static) state of behaviours. Each class that keeps static fields registers a reset,
// so tests can run many worlds in one process as if each were a fresh launch.
#include <functional>

namespace eng {

class ClassState {
public:
    explicit ClassState(std::function<void()> reset);
    static void reset_all();
};

}  // namespace eng

// Declares the reset of a class's static fields next to their definitions:
//   ENG_CLASS_STATE(gp_manager, { gp_manager::instance = {}; });
#define ENG_CLASS_STATE(cls, body) \
    static const ::eng::ClassState eng_class_state_##cls{[] body}
