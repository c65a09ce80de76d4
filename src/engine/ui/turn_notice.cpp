/*
 * Tells when a window is too upright for the game and lays out the three lines of the notice shown
 * then.
 */
#include "engine/ui/turn_notice.hpp"

#include <algorithm>

namespace eng {

// A square window needs no notice.
bool TurnNotice::needed(int window_width, int window_height) { return window_height > window_width; }

std::vector<TurnNotice::Line> TurnNotice::lines(int window_width, int window_height) {
    const float w = static_cast<float>(std::max(window_width, 1));
    const float h = static_cast<float>(std::max(window_height, 1));
    const float short_side = std::min(w, h);
    const float margin = safe_margin * short_side;
    // Sized by the short side, so the notice reads the same on any phone; never under 14 pixels.
    const float title = std::max(14.0f, short_side * 0.075f);
    const float detail = std::max(14.0f, short_side * 0.04f);
    const float width = w - 2 * margin;
    const float gap = detail;
    // Line boxes are 1.3 times their font size. At 400 x 800 the title is 30 and the details 16,
    // so the total is 39 + 16 + 41.6 = 96.6 and the first line starts at y = 351.7.
    const float total = title * 1.3f + gap + 2 * detail * 1.3f;
    float y = std::max(margin, (h - total) / 2);
    std::vector<Line> out;
    out.push_back({"Turn your device", title, {margin, y, width, title * 1.3f}});
    y += title * 1.3f + gap;
    out.push_back({"Turret Rally plays in landscape.", detail, {margin, y, width, detail * 1.3f}});
    y += detail * 1.3f;
    out.push_back({"The game waits until you turn back.", detail, {margin, y, width, detail * 1.3f}});
    return out;
}

}  // namespace eng
