#pragma once
// The immediate-mode GUI: buttons and labels drawn in pixel rectangles from the top-left corner
// of the screen, called from a component's gui() callback on every GUI pass.
#include <string>
#include <string_view>

#include "platform/registration.hpp"

namespace eng::gui {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// How a label is drawn; a scene value of behaviours that draw labels.
struct Style {
    int font_size = 14;
    Color color{1, 1, 1, 1};
};

// True in the pass in which the player clicked it.
bool button(Rect rect, std::string_view caption);
void label(Rect rect, std::string_view text);
void label(Rect rect, std::string_view text, const Style& style);
int screen_width();
int screen_height();

// What draws the controls: the window's renderer, or the headless recorder.
class Backend {
public:
    virtual ~Backend() = default;
    virtual bool button(const Rect& rect, std::string_view caption) = 0;
    virtual void label(const Rect& rect, std::string_view text, const Style& style) = 0;
    virtual int screen_width() const = 0;
    virtual int screen_height() const = 0;
};
// Without a backend no button is ever clicked and the screen is 0 by 0.
void set_backend(Backend* backend);
Backend* backend();

}  // namespace eng::gui

namespace eng {
template <>
struct FieldCodec<gui::Style> {
    static std::string kind() { return "gui_style"; }
    static json dump(const gui::Style& s);
    static std::string load(gui::Style& s, const json& j, LoadContext& ctx);
};
extern template struct ErasedCodec<gui::Style>;
}  // namespace eng
