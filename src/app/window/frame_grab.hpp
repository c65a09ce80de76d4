#pragma once
// Turning what the GPU reads back (rows from the bottom up) into an image (rows top down).
#include <cstdint>
#include <vector>

#include "engine/shell/png_writer.hpp"

namespace app::window {

// `pixels` holds width * height RGBA texels, bottom row first. The alpha channel is made opaque:
// the back buffer's alpha is whatever blending left there, not transparency the player saw.
eng::RgbaImage image_from_bottom_up(int width, int height, const std::vector<std::uint8_t>& pixels);

}  // namespace app::window
