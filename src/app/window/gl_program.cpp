/*
 * Compiles two shader sources, links them into one program and answers uniform lookups from a
 * cache filled on first use. build() releases the previous program first, so it can be called
 * again. The shader profile must be set before build(), since compile() reads it for each stage.
 */
#include "app/window/gl_program.hpp"

#include "app/window/gl_profile.hpp"
#include "app/window/gpu_objects.hpp"

#include <epoxy/gl.h>
#include <fmt/format.h>

namespace app::window {

namespace {

unsigned compile(GLenum kind, const char* source, std::string& error) {
    GLuint shader = glCreateShader(kind);
    // The header goes first because GLSL wants #version ahead of other code; null lengths mean
    // both strings end in a zero.
    const char* parts[] = {shader_header(shader_profile()), source};
    glShaderSource(shader, 2, parts, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        error = fmt::format("{} shader: {}", kind == GL_VERTEX_SHADER ? "vertex" : "fragment", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

GlProgram::~GlProgram() { release(); }

void GlProgram::release() {
    free_gpu_object(GpuKind::program, id_);
    // Locations belong to one linked program, so they must not outlive it.
    uniforms_.clear();
}

bool GlProgram::build(const char* name, const char* vertex_source, const char* fragment_source, std::string& error) {
    release();
    GLuint vs = compile(GL_VERTEX_SHADER, vertex_source, error);
    if (!vs) {
        error = fmt::format("{}: {}", name, error);
        return false;
    }
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragment_source, error);
    if (!fs) {
        glDeleteShader(vs);
        error = fmt::format("{}: {}", name, error);
        return false;
    }
    id_ = make_gpu_object(GpuKind::program);
    glAttachShader(id_, vs);
    glAttachShader(id_, fs);
    glLinkProgram(id_);
    // Still attached, the shaders are only marked here and go once the program is deleted.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(id_, sizeof log, nullptr, log);
        error = fmt::format("{} program: {}", name, log);
        return false;
    }
    return true;
}

int GlProgram::uniform(const char* name) {
    auto it = uniforms_.find(name);
    // A -1 is cached too, so an unused name is asked for once.
    if (it == uniforms_.end()) it = uniforms_.emplace(name, glGetUniformLocation(id_, name)).first;
    return it->second;
}

}  // namespace app::window
