/*
 * Holds the scene's reduced picture in a framebuffer of its own and stretches it over the window
 * with a single triangle. init() builds the stretch program and an empty vertex array; begin()
 * makes or resizes the picture and binds it; the caller then draws the scene, and copy_to_window()
 * samples the colour texture into framebuffer 0. The order matters, because the copy uses both
 * what init() built and what the last begin() bound, and all of it needs a current OpenGL context.
 */
#include "app/window/frame_target.hpp"

#include <epoxy/gl.h>

#include "app/window/gpu_objects.hpp"

#include <algorithm>
#include <cmath>

namespace app::window {

namespace {

// The triangle's corners at (-1,-1), (3,-1) and (-1,3) cover the screen; the picture's
// coordinates follow from the position, so nothing is read from a vertex buffer.
constexpr const char* stretch_vertex = R"(
out vec2 v_uv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

constexpr const char* stretch_fragment = R"(
in vec2 v_uv;
uniform sampler2D picture;
out vec4 frag;
void main() { frag = texture(picture, v_uv); }
)";

}  // namespace

ScaledSize scaled_size(int width, int height, float scale) {
    // A NaN would pass through clamp unchanged, so a scale that is not finite counts as 1. A scale
    // of 0.3 is raised to 0.5, and a 1281 x 720 window then gives lround(640.5) = 641 by 360.
    const float s = std::clamp(std::isfinite(scale) ? scale : 1.0f, 0.5f, 1.0f);
    auto side = [s](int pixels) { return std::max(1, static_cast<int>(std::lround(static_cast<float>(pixels) * s))); };
    return {side(width), side(height)};
}

ShaderSources FrameTarget::shader_sources() { return {"stretch", stretch_vertex, stretch_fragment}; }

FrameTarget::~FrameTarget() { release_gpu(); }

void FrameTarget::release_gpu() {
    release();
    free_gpu_object(GpuKind::vertex_array, empty_vertex_array_);
    stretch_.release();
    // begin() never asks for a side below 1, so zeros here cannot match and the picture is made
    // again.
    width_ = height_ = 0;
}

bool FrameTarget::init(std::string& error) {
    if (!stretch_.build("stretch", stretch_vertex, stretch_fragment, error)) return false;
    glUseProgram(stretch_.id());
    // Unit 0 is where copy_to_window() binds the picture. A program keeps its uniforms, so setting
    // it once is enough.
    glUniform1i(stretch_.uniform("picture"), 0);
    glUseProgram(0);
    // A core profile refuses to draw with no vertex array bound, even when the shader reads no
    // attributes.
    empty_vertex_array_ = make_gpu_object(GpuKind::vertex_array);
    return true;
}

void FrameTarget::release() {
    free_gpu_object(GpuKind::framebuffer, framebuffer_);
    free_gpu_object(GpuKind::texture, colour_);
    free_gpu_object(GpuKind::renderbuffer, depth_);
}

void FrameTarget::begin(int width, int height) {
    // An attachment with a zero side would leave the framebuffer incomplete.
    width = width > 0 ? width : 1;
    height = height > 0 ? height : 1;
    if (!framebuffer_ || width != width_ || height != height_) {
        release();
        width_ = width;
        height_ = height;
        framebuffer_ = make_gpu_object(GpuKind::framebuffer);
        colour_ = make_gpu_object(GpuKind::texture);
        depth_ = make_gpu_object(GpuKind::renderbuffer);
        glBindTexture(GL_TEXTURE_2D, colour_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        // Each window pixel takes the nearest picture pixel: a software rasteriser reads one
        // texel where blending four costs it about half the copy again, and at 50% every pixel
        // becomes four as it is.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width_, height_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, width_, height_);
}

void FrameTarget::copy_to_window(int width, int height) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    // Whatever the scene left switched on could hide, blend or clip the triangle. These stay off
    // afterwards, so later drawing has to set the state it needs.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, colour_);
    glUseProgram(stretch_.id());
    glBindVertexArray(empty_vertex_array_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace app::window
