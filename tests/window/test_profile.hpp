#pragma once
// The GL profile the window tests that take no profile of their own open their windows in:
// TR_TEST_GL_PROFILE ("gl" or "gles"; desktop GL when unset), so CTest runs them once in each.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/window/gl_profile.hpp"

namespace window_test {

inline app::window::GlProfile profile() {
    app::window::GlProfile profile = app::window::GlProfile::desktop;
    const char* asked = std::getenv("TR_TEST_GL_PROFILE");
    if (asked && *asked && !app::window::parse_gl_profile(asked, profile)) {
        std::fprintf(stderr, "TR_TEST_GL_PROFILE must be gl or gles, got \"%s\"\n", asked);
        std::exit(2);
    }
    return profile;
}

}  // namespace window_test
