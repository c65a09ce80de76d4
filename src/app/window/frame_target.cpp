#include "app/window/frame_target.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

namespace app::window {

ScaledSize scaled_size(int width, int height, float scale) {
    const float s = std::clamp(std::isfinite(scale) ? scale : 1.0f, 0.5f, 1.0f);
    auto side = [s](int pixels) { return std::max(1, static_cast<int>(std::lround(static_cast<float>(pixels) * s))); };
    return {side(width), side(height)};
}

FrameTarget::~FrameTarget() { release(); }

void FrameTarget::release() {
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (colour_) glDeleteRenderbuffers(1, &colour_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    framebuffer_ = colour_ = depth_ = 0;
}

void FrameTarget::begin(int width, int height) {
    width = width > 0 ? width : 1;
    height = height > 0 ? height : 1;
    if (!framebuffer_ || width != width_ || height != height_) {
        release();
        width_ = width;
        height_ = height;
        glGenFramebuffers(1, &framebuffer_);
        glGenRenderbuffers(1, &colour_);
        glGenRenderbuffers(1, &depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, colour_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width_, height_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, width_, height_);
}

void FrameTarget::copy_to_window(int width, int height) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Exactly twice the size, each pixel becomes four as it is; other sizes blend neighbours.
    const bool doubled = width == 2 * width_ && height == 2 * height_;
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width, height, GL_COLOR_BUFFER_BIT, doubled ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
}

}  // namespace app::window
