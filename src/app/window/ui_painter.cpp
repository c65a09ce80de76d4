/*
 * Turns the world's widgets into ImGui draw commands, one object at a time from back to front. For
 * each object the layout rect is converted to window pixels, then the enabled components paint
 * into it in a fixed order that ends with the text, so captions lie on top. When the topmost
 * modal's turn comes, the vertices already in the list are darkened, and what follows keeps its
 * full colours. The draw order must therefore put whatever lies behind the modal before it.
 */
#include "app/window/ui_painter.hpp"

#include <string>
#include <vector>

#include "app/window/ui_hit_test.hpp"

namespace app::window {

namespace {

// Shade scales red, green and blue but not alpha, so a greyed-out widget gets darker and not more
// transparent.
ImU32 colour_of(const eng::Color& c, float shade = 1) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r * shade, c.g * shade, c.b * shade, c.a));
}

ImVec2 top_left(const eng::RectTransform::Rect& r) { return {r.x, r.y}; }
ImVec2 bottom_right(const eng::RectTransform::Rect& r) { return {r.x + r.width, r.y + r.height}; }

// Null both when the component is missing and when it is disabled, so the caller needs one test.
template <class T>
const T* enabled(const eng::GameObject& object) {
    auto* c = object.get_component<T>();
    return c && c->enabled() ? c : nullptr;
}

const eng::Color default_widget_colour{0.85f, 0.85f, 0.85f, 1};
const eng::Color widget_outline{0, 0, 0, 0.35f};

void paint_toggle(ImDrawList& list, const eng::Toggle& toggle, const eng::RectTransform::Rect& r) {
    float side = glm::min(r.width, r.height) * 0.8f;
    // The left margin is taken from the height, so it equals the top one: a 200 x 40 rect gives a
    // box of 32 that sits 4 from the left and 4 from the top.
    eng::RectTransform::Rect box{r.x + (r.height - side) / 2, r.y + (r.height - side) / 2, side, side};
    float shade = toggle.interactable ? 1.0f : 0.6f;
    list.AddRectFilled(top_left(box), bottom_right(box), colour_of({0.95f, 0.95f, 0.95f, 1}, shade), side * 0.15f);
    list.AddRect(top_left(box), bottom_right(box), colour_of(widget_outline), side * 0.15f, 0, 2);
    if (toggle.is_on) {
        ImVec2 a{box.x + side * 0.2f, box.y + side * 0.55f}, b{box.x + side * 0.42f, box.y + side * 0.78f},
            c{box.x + side * 0.82f, box.y + side * 0.25f};
        list.AddLine(a, b, colour_of({0.1f, 0.55f, 0.2f, 1}, shade), side * 0.14f);
        list.AddLine(b, c, colour_of({0.1f, 0.55f, 0.2f, 1}, shade), side * 0.14f);
    }
}

void paint_slider(ImDrawList& list, const eng::Slider& slider, const eng::RectTransform::Rect& r) {
    float span = slider.max_value - slider.min_value;
    // An empty range would divide by zero, so it puts the handle at the left end. With a range of
    // 0 to 10, a value of 2.5 gives 0.25, which in a rect 200 wide fills 50 pixels and centres the
    // handle there.
    float t = span != 0 ? glm::clamp((slider.value - slider.min_value) / span, 0.0f, 1.0f) : 0.0f;
    float shade = slider.interactable ? 1.0f : 0.6f;
    float track_height = r.height * 0.35f;
    eng::RectTransform::Rect fill{r.x, r.y + (r.height - track_height) / 2, r.width * t, track_height};
    list.AddRectFilled(top_left(fill), bottom_right(fill), colour_of({0.3f, 0.65f, 1, 1}, shade), track_height / 2);
    float handle = r.height * 0.45f;
    ImVec2 centre{r.x + r.width * t, r.y + r.height / 2};
    list.AddCircleFilled(centre, handle, colour_of({0.95f, 0.95f, 0.95f, 1}, shade));
    list.AddCircle(centre, handle, colour_of(widget_outline), 0, 2);
}

// Symbols drawn from lines and shapes, centred in the rect, so no icon font is needed.
void paint_icon(ImDrawList& list, std::string_view icon, const eng::RectTransform::Rect& r, ImU32 colour) {
    if (icon == "edge") {
        // A glow along the rect's four sides that fades to nothing inwards; the middle is left
        // untouched, so a full-screen one costs only the strips.
        if ((colour & IM_COL32_A_MASK) == 0) return;
        // The same colour with zero alpha: fading to transparent black instead would darken the
        // glow on its way in.
        const ImU32 clear = colour & ~IM_COL32_A_MASK;
        const float w = glm::min(r.width, r.height) * 0.16f;
        const float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
        list.AddRectFilledMultiColor(ImVec2(x0, y0), ImVec2(x1, y0 + w), colour, colour, clear, clear);
        list.AddRectFilledMultiColor(ImVec2(x0, y1 - w), ImVec2(x1, y1), clear, clear, colour, colour);
        // The side strips stop short of the top and bottom ones, so the corners are not blended
        // twice.
        list.AddRectFilledMultiColor(ImVec2(x0, y0 + w), ImVec2(x0 + w, y1 - w), colour, clear, clear, colour);
        list.AddRectFilledMultiColor(ImVec2(x1 - w, y0 + w), ImVec2(x1, y1 - w), clear, colour, colour, clear);
        return;
    }
    float side = glm::min(r.width, r.height) * 0.55f;
    ImVec2 c{r.x + r.width / 2, r.y + r.height / 2};
    float h = side / 2;
    if (icon == "lock") {
        // A shackle over a body with a keyhole.
        float body_w = side * 0.8f, body_h = side * 0.55f;
        // The body sits low to leave room for the shackle: with side 100 it runs from 5.5 above
        // the centre to 49.5 below.
        ImVec2 body_tl{c.x - body_w / 2, c.y - body_h * 0.1f}, body_br{c.x + body_w / 2, c.y + body_h * 0.9f};
        // With y pointing down, the angles from pi to 2 pi trace the upper half of the circle.
        list.PathArcTo(ImVec2(c.x, body_tl.y), side * 0.27f, 3.14159f, 2 * 3.14159f, 16);
        list.PathStroke(colour, 0, side * 0.11f);
        list.AddLine(ImVec2(c.x - side * 0.27f, body_tl.y), ImVec2(c.x - side * 0.27f, body_tl.y + 2), colour, side * 0.11f);
        list.AddLine(ImVec2(c.x + side * 0.27f, body_tl.y), ImVec2(c.x + side * 0.27f, body_tl.y + 2), colour, side * 0.11f);
        list.AddRectFilled(body_tl, body_br, colour, side * 0.08f);
        ImU32 hole = IM_COL32(20, 20, 20, 230);
        list.AddCircleFilled(ImVec2(c.x, body_tl.y + body_h * 0.4f), side * 0.08f, hole);
        list.AddRectFilled(ImVec2(c.x - side * 0.03f, body_tl.y + body_h * 0.4f),
                           ImVec2(c.x + side * 0.03f, body_tl.y + body_h * 0.72f), hole);
    } else if (icon == "pause") {
        // With side 100, h is 50 and the bars cover 37.5 to 15.5 on either side of the centre,
        // leaving a gap of 31.
        float bar = side * 0.22f;
        list.AddRectFilled(ImVec2(c.x - h * 0.75f, c.y - h), ImVec2(c.x - h * 0.75f + bar, c.y + h), colour);
        list.AddRectFilled(ImVec2(c.x + h * 0.75f - bar, c.y - h), ImVec2(c.x + h * 0.75f, c.y + h), colour);
    } else if (icon == "home") {
        list.AddTriangleFilled(ImVec2(c.x, c.y - h), ImVec2(c.x - h, c.y - h * 0.05f), ImVec2(c.x + h, c.y - h * 0.05f),
                               colour);
        list.AddRectFilled(ImVec2(c.x - h * 0.65f, c.y - h * 0.1f), ImVec2(c.x + h * 0.65f, c.y + h), colour);
    } else if (icon == "left" || icon == "right" || icon == "up" || icon == "down") {
        ImVec2 tip, a, b;
        if (icon == "left") tip = {c.x - h, c.y}, a = {c.x + h, c.y - h}, b = {c.x + h, c.y + h};
        if (icon == "right") tip = {c.x + h, c.y}, a = {c.x - h, c.y + h}, b = {c.x - h, c.y - h};
        if (icon == "up") tip = {c.x, c.y - h}, a = {c.x + h, c.y + h}, b = {c.x - h, c.y + h};
        if (icon == "down") tip = {c.x, c.y + h}, a = {c.x - h, c.y - h}, b = {c.x + h, c.y - h};
        list.AddTriangleFilled(tip, b, a, colour);
    }
}

}  // namespace

// Measures the run from the line's start at each space and at the end of the text, and breaks at
// the space before when that run is too wide. The returned views point into the text, which must
// outlive them. Empty text gives one empty line.
std::vector<std::string_view> UiPainter::wrapped_lines(ImFont* font, float size, float width, std::string_view text) {
    auto width_of = [&](std::string_view s) { return font->CalcTextSizeA(size, FLT_MAX, 0, s.data(), s.data() + s.size()).x; };
    std::vector<std::string_view> lines;
    std::size_t line_start = 0, last_break = std::string_view::npos;
    // Going one past the last character lets the end of the text close the last word as a space
    // would.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        bool at_end = i == text.size();
        if (!at_end && text[i] == '\n') {
            lines.push_back(text.substr(line_start, i - line_start));
            line_start = i + 1;
            last_break = std::string_view::npos;
            continue;
        }
        if (!at_end && text[i] != ' ') continue;
        // If only "one two" fits, "one two three" is found too wide at its end: "one two" is
        // pushed and the next line starts at "three". Without an earlier space there is nowhere to
        // break, so the word stays whole.
        if (width_of(text.substr(line_start, i - line_start)) > width && last_break != std::string_view::npos) {
            lines.push_back(text.substr(line_start, last_break - line_start));
            line_start = last_break + 1;
        }
        last_break = i;
        if (at_end) lines.push_back(text.substr(line_start));
    }
    return lines;
}

void UiPainter::centred_text(ImDrawList& list, ImFont* font, float size, const eng::RectTransform::Rect& r,
                             ImU32 colour, std::string_view text) {
    if (text.empty() || size <= 0) return;
    auto width_of = [&](std::string_view s) { return font->CalcTextSizeA(size, FLT_MAX, 0, s.data(), s.data() + s.size()).x; };
    const std::vector<std::string_view> lines = wrapped_lines(font, size, r.width, text);
    const float step = line_height(size);
    // Three lines of size 20 take 66 pixels, so in a rect 100 high the first starts 17 down. Text
    // taller than the rect gives a negative offset and spills equally above and below.
    float y = r.y + (r.height - step * static_cast<float>(lines.size())) / 2;
    for (std::string_view line : lines) {
        float x = r.x + (r.width - width_of(line)) / 2;
        list.AddText(font, size, ImVec2(x, y), colour, line.data(), line.data() + line.size());
        y += step;
    }
}

void UiPainter::darken(ImDrawList& list, float brightness) {
    // Adding 0.5 rounds to the nearest: 200 at 145/255 becomes 114. Brightness must lie in 0 to 1,
    // since a channel above 255 would run into its neighbour's bits.
    const auto scale = [brightness](ImU32 colour, int shift) {
        const auto channel = static_cast<float>((colour >> shift) & 0xffu);
        return static_cast<ImU32>(channel * brightness + 0.5f) << shift;
    };
    for (ImDrawVert& vertex : list.VtxBuffer)
        vertex.col = (vertex.col & IM_COL32_A_MASK) | scale(vertex.col, IM_COL32_R_SHIFT) |
                     scale(vertex.col, IM_COL32_G_SHIFT) | scale(vertex.col, IM_COL32_B_SHIFT);
}

float UiPainter::paint(const eng::World& world, const UiScale& scale, ImDrawList& list) const {
    const eng::RectTransform* modal = eng::topmost_modal(world);
    float scene_brightness = 1;
    for (eng::GameObject* object : ui_draw_order(world)) {
        auto* rt = object->get_component<eng::RectTransform>();
        // Everything behind the modal on top is dimmed, as it cannot be pressed.
        if (modal && rt == modal) {
            darken(list, behind_modal_brightness);
            scene_brightness = behind_modal_brightness;
        }
        eng::RectTransform::Rect r = scale.to_window(rt->screen_rect(scale.layout_size()));
        const auto* image = enabled<eng::Image>(*object);
        const auto* button = enabled<eng::Button>(*object);
        const auto* toggle = enabled<eng::Toggle>(*object);
        const auto* slider = enabled<eng::Slider>(*object);
        float rounding = glm::min(r.height, r.width) * 0.12f;

        if (image) {
            // A greyed-out button shows that it cannot be pressed.
            float shade = button && !button->interactable ? 0.55f : 1.0f;
            eng::RectTransform::Rect filled = r;
            // The fill shrinks towards the left edge, while the icon and outline below still use
            // the whole rect.
            filled.width *= glm::clamp(image->fill_amount, 0.0f, 1.0f);
            if (filled.width > 0 && image->color.a > 0)
                list.AddRectFilled(top_left(filled), bottom_right(filled), colour_of(image->color, shade),
                                   button ? rounding : 0);
        } else if (button) {
            list.AddRectFilled(top_left(r), bottom_right(r), colour_of(default_widget_colour, button->interactable ? 1 : 0.55f),
                               rounding);
        }
        if (image && !image->icon.empty()) paint_icon(list, image->icon, r, colour_of(image->icon_color));
        if (button) list.AddRect(top_left(r), bottom_right(r), colour_of(widget_outline), rounding, 0, 2);
        if (toggle) paint_toggle(list, *toggle, r);
        if (slider) paint_slider(list, *slider, r);
        if (const auto* text = enabled<eng::Text>(*object)) {
            // The size in window pixels also picks the font: 15 at a text scale of 1.5 is 22.5 and
            // still uses the small one, while 16 gives 24 and uses the large one.
            float size = static_cast<float>(text->font_size) * scale.text_scale();
            centred_text(list, fonts_.for_size(size), size, r, colour_of(text->color), text->text);
        }
    }
    return scene_brightness;
}

}  // namespace app::window
