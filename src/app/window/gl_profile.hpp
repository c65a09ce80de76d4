#pragma once
// Which OpenGL the window asks for: desktop OpenGL 3.3 core or OpenGL ES 3.0. The same renderer and
// the same shader bodies serve both; only the lines every shader starts with differ.
#include <string_view>

namespace app::window {

enum class GlProfile { desktop, es };

// "gl" and "gles", the names the setting and the option take.
bool parse_gl_profile(std::string_view name, GlProfile& profile);
const char* gl_profile_name(GlProfile profile);

// The version line and, for ES, the default precisions that the shader bodies leave out.
const char* shader_header(GlProfile profile);

// The profile of the context the window made; every GlProgram built afterwards compiles for it.
GlProfile shader_profile();
void set_shader_profile(GlProfile profile);

}  // namespace app::window
