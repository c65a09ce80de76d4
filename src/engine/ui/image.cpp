/*
 * Holds an image's fill amount within 0..1 when it is set, and validates the fill amount and icon
 * name against that range and a fixed list.
 */
#include <algorithm>

#include "platform/ui.hpp"

namespace eng {
void Image::set_fill_amount(float amount) { fill_amount = std::clamp(amount, 0.0f, 1.0f); }

const std::vector<std::string>& image_icons() {
    static const std::vector<std::string> names{"lock", "pause", "home", "left", "right", "up", "down", "edge"};
    return names;
}
}  // namespace eng

ENG_TYPE_AS(eng::Image, Image,
            t.field("fill_amount", &eng::Image::fill_amount)
                .field("color", &eng::Image::color)
                .field("icon", &eng::Image::icon)
                .field("icon_color", &eng::Image::icon_color)
                .rule([](const eng::Image& image, eng::Validation& v) {
                    // The negated range test also fails NaN, because every comparison with NaN is
                    // false.
                    if (!(image.fill_amount >= 0 && image.fill_amount <= 1)) v.fail("fill_amount must be within 0..1");
                    const auto& icons = eng::image_icons();
                    // An empty icon name passes; otherwise the match is exact, so "Lock" fails
                    // although "lock" is listed.
                    if (!image.icon.empty() && std::find(icons.begin(), icons.end(), image.icon) == icons.end()) {
                        std::string known;
                        for (const auto& n : icons) known += (known.empty() ? "" : ", ") + n;
                        v.fail("icon \"" + image.icon + "\" is not one of " + known);
                    }
                }););
