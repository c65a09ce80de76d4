/*
 * Flips a bottom-up RGBA buffer into a top-down opaque image.
 */
#include "app/window/frame_grab.hpp"

#include <algorithm>
#include <cstddef>

namespace app::window {

eng::RgbaImage image_from_bottom_up(int width, int height, const std::vector<std::uint8_t>& pixels) {
    eng::RgbaImage image;
    if (width <= 0 || height <= 0) return image;
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    // A buffer too short for the stated size yields a default image, so the copies below stay
    // inside the source.
    if (pixels.size() < row * static_cast<std::size_t>(height)) return image;
    image.width = width;
    image.height = height;
    image.pixels.resize(row * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        // With height 3, y = 0 copies source row 2 and y = 2 copies source row 0.
        auto source = pixels.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(height - 1 - y));
        std::copy(source, source + static_cast<std::ptrdiff_t>(row),
                  image.pixels.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y)));
    }
    for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
    return image;
}

}  // namespace app::window
