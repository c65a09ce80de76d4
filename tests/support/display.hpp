#pragma once
// Whether an X display is there to open a window on (xvfb-run gives one).
#include <cstdlib>

namespace test_support {

inline bool have_display() {
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

}  // namespace test_support
