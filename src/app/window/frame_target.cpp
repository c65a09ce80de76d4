/*
 * Manages an offscreen framebuffer with a colour and a depth-stencil renderbuffer. A frame goes
 * through begin(), the drawing and then present(), which copies the colour to the window; read()
 * fetches the same colour buffer back as an image. These calls and the destructor need the GL
 * context that owns the objects to be current.
 */
#include "app/window/frame_target.hpp"

#include <epoxy/gl.h>

#include <vector>

#include "app/window/frame_grab.hpp"

namespace app::window {

FrameTarget::~FrameTarget() { release(); }

void FrameTarget::release() {
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (colour_) glDeleteRenderbuffers(1, &colour_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    // Zero ids mark the target as empty, so a second release() deletes nothing and begin() creates
    // new objects.
    framebuffer_ = colour_ = depth_ = 0;
}

void FrameTarget::begin(int width, int height) {
    width = width > 0 ? width : 1;
    height = height > 0 ? height : 1;
    if (!framebuffer_ || width != width_ || height != height_) {
        release();
        width_ = width;
        height_ = height;
        // The new buffers hold no finished picture yet, so read() returns false until the next
        // present().
        presented_ = false;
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

void FrameTarget::present() {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Source and destination have the same size, so pixels are copied one to one without scaling.
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    presented_ = true;
}

bool FrameTarget::read(eng::RgbaImage& image) const {
    if (!presented_) return false;
    GLint previous = 0;
    // The caller's read binding is saved here and restored after the read-back, so a grab in the
    // middle of a frame does not disturb it.
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    // Rows are packed without padding, which is the layout image_from_bottom_up() expects.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    image = image_from_bottom_up(width_, height_, pixels);
    return image.width > 0;
}

}  // namespace app::window
