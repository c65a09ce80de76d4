#include "app/window/gl_profile.hpp"

namespace app::window {

namespace {
GlProfile current_profile = GlProfile::desktop;
}

bool parse_gl_profile(std::string_view name, GlProfile& profile) {
    if (name == "gl") {
        profile = GlProfile::desktop;
        return true;
    }
    if (name == "gles") {
        profile = GlProfile::es;
        return true;
    }
    return false;
}

const char* gl_profile_name(GlProfile profile) { return profile == GlProfile::es ? "gles" : "gl"; }

const char* shader_header(GlProfile profile) {
    if (profile == GlProfile::desktop) return "#version 330 core\n";
    // ES fragment shaders have no default float precision and no default for shadow samplers.
    // Everything is high so both profiles light, fog and shadow a pixel alike.
    return "#version 300 es\n"
           "precision highp float;\n"
           "precision highp int;\n"
           "precision highp sampler2D;\n"
           "precision highp sampler2DShadow;\n";
}

GlProfile shader_profile() { return current_profile; }
void set_shader_profile(GlProfile profile) { current_profile = profile; }

}  // namespace app::window
