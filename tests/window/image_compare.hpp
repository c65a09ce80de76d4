#pragma once
// Comparing two pictures of the same size block by block, so small shifts of edges count for
// little and a missing or moved object for a lot.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/shell/png_writer.hpp"

namespace image_compare {

struct Difference {
    double mean = 0;   // mean over the blocks and channels of the blocks' mean difference, 0..255
    double worst = 0;  // the largest of one block's channel difference
};

// Both pictures averaged over `block` x `block` squares (the last ones may be smaller), then
// compared channel by channel (alpha left out).
inline Difference block_difference(const eng::RgbaImage& a, const eng::RgbaImage& b, int block) {
    Difference d;
    if (a.width != b.width || a.height != b.height || block <= 0) return {255, 255};
    double total = 0;
    int counted = 0;
    for (int by = 0; by < a.height; by += block)
        for (int bx = 0; bx < a.width; bx += block) {
            double sum_a[3] = {}, sum_b[3] = {};
            int pixels = 0;
            for (int y = by; y < std::min(by + block, a.height); ++y)
                for (int x = bx; x < std::min(bx + block, a.width); ++x) {
                    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(a.width) +
                                            static_cast<std::size_t>(x)) * 4;
                    for (int c = 0; c < 3; ++c) {
                        sum_a[c] += a.pixels[at + static_cast<std::size_t>(c)];
                        sum_b[c] += b.pixels[at + static_cast<std::size_t>(c)];
                    }
                    ++pixels;
                }
            for (int c = 0; c < 3; ++c) {
                const double diff = std::abs(sum_a[c] - sum_b[c]) / pixels;
                total += diff;
                d.worst = std::max(d.worst, diff);
                ++counted;
            }
        }
    d.mean = counted ? total / counted : 0;
    return d;
}

}  // namespace image_compare
