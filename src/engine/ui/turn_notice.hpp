#pragma once
// A window taller than it is wide (a phone held upright) cannot show the game's landscape
// screens at a readable size: the layout would shrink to the narrow side. It shows a notice to
// turn the device instead, and the frame loop holds the game until the window is wide again.
#include <string>
#include <vector>

#include "platform/ui.hpp"

namespace eng {

class TurnNotice {
public:
    // The fraction of the window's short side that a phone's rounded corners and cut-outs may
    // take at every edge: nothing pressable or written sits closer to an edge.
    static constexpr float safe_margin = 0.03f;

    struct Line {
        std::string text;
        float font_pixels;                // window pixels
        RectTransform::Rect rect;         // window pixels, the line centred in it
    };

    static bool needed(int window_width, int window_height);
    // The notice's lines for a window of that size, centred one under the other.
    static std::vector<Line> lines(int window_width, int window_height);
};

}  // namespace eng
