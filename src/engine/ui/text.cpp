/*
 * Registers the text component's fields, with a rule that rejects a font size of zero or less.
 */
#include "platform/ui.hpp"

ENG_TYPE_AS(eng::Text, Text,
            t.field("text", &eng::Text::text)
                .field("font_size", &eng::Text::font_size)
                .field("color", &eng::Text::color)
                .rule([](const eng::Text& text, eng::Validation& v) {
                    if (text.font_size <= 0) v.fail("font_size must be above 0");
                }););
