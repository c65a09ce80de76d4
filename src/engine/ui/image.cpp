#include <algorithm>

#include "platform/ui.hpp"

namespace eng {
void Image::set_fill_amount(float amount) { fill_amount = std::clamp(amount, 0.0f, 1.0f); }
}  // namespace eng

ENG_TYPE_AS(eng::Image, Image,
            t.field("fill_amount", &eng::Image::fill_amount)
                .field("color", &eng::Image::color)
                .rule([](const eng::Image& image, eng::Validation& v) {
                    if (!(image.fill_amount >= 0 && image.fill_amount <= 1)) v.fail("fill_amount must be within 0..1");
                }););
