#pragma once
// The offscreen picture the scene is drawn into when the render scale is below 100%: fewer
// pixels to shade, then stretched over the window before the UI is drawn at the window's own
// size. At 100% the scene goes straight into the window and this is unused.
//
// The stretch is one full-screen triangle reading the picture as a texture, not a framebuffer
// blit: a software rasteriser runs a blit through its general path, several times dearer than
// a draw whose fragment stage is a single texture read.
#include <string>

#include "app/window/gl_program.hpp"
#include "app/window/scene_renderer.hpp"

namespace app::window {

class FrameTarget {
public:
    // The stretch program's stages, below the profile's version line.
    static ShaderSources shader_sources();

    FrameTarget() = default;
    ~FrameTarget();
    FrameTarget(const FrameTarget&) = delete;
    FrameTarget& operator=(const FrameTarget&) = delete;

    // Builds the stretch program; false with `error` when the driver refuses it.
    bool init(std::string& error);
    // Frees every GPU object (the picture made again at the next begin()); init() builds anew.
    void release_gpu();
    // Binds it for drawing, resized first when the size changed.
    void begin(int width, int height);
    // Stretches it over the window's back buffer, `width` x `height`, and binds the window.
    void copy_to_window(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }

private:
    void release();
    GlProgram stretch_;
    unsigned empty_vertex_array_ = 0;
    unsigned framebuffer_ = 0, colour_ = 0, depth_ = 0;
    int width_ = 0, height_ = 0;
};

// The scene's size at `scale` (clamped to 0.5..1) of a `width` x `height` window, at least 1x1.
struct ScaledSize {
    int width, height;
};
ScaledSize scaled_size(int width, int height, float scale);

}  // namespace app::window
