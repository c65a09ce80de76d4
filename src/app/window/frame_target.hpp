#pragma once
// The offscreen frame every frame is drawn into before it is copied to the window. It keeps the
// last finished frame readable at any moment, so a screenshot asked for in the middle of the
// next frame's game code still gets a whole picture (scene, widgets, panels).
#include "engine/shell/png_writer.hpp"

namespace app::window {

class FrameTarget {
public:
    FrameTarget() = default;
    ~FrameTarget();
    FrameTarget(const FrameTarget&) = delete;
    FrameTarget& operator=(const FrameTarget&) = delete;

    // Binds it for drawing, resized to the drawable size first when that changed.
    void begin(int width, int height);
    // Copies it to the window's back buffer.
    void present();
    // The last presented frame; false before the first one.
    bool read(eng::RgbaImage& image) const;

    int width() const { return width_; }
    int height() const { return height_; }

private:
    void release();
    unsigned framebuffer_ = 0, colour_ = 0, depth_ = 0;
    int width_ = 0, height_ = 0;
    bool presented_ = false;
};

}  // namespace app::window
