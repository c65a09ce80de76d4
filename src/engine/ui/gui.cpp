/*
 * Forwards immediate-mode GUI calls to the backend currently set, and converts a text style to and
 * from JSON. The backend and the click journal are bare pointers shared by every caller and not
 * owned here, so they have to be reset before the objects behind them go away. Without a backend,
 * buttons report no click, labels draw nothing and the screen measures 0 x 0.
 */
#include "platform/gui.hpp"

#include <string>

#include <nlohmann/json.hpp>

#include "engine/ui/gui_journal.hpp"

namespace eng::gui {

namespace {
Backend* current_backend = nullptr;
InputJournal* click_journal = nullptr;
}  // namespace

void set_click_journal(InputJournal* journal) { click_journal = journal; }

void set_backend(Backend* b) { current_backend = b; }
Backend* backend() { return current_backend; }

bool button(Rect rect, std::string_view caption) {
    bool clicked = current_backend && current_backend->button(rect, caption);
    if (clicked && click_journal) click_journal->note_in_frame("gui " + std::string(caption));
    return clicked;
}

void label(Rect rect, std::string_view text) { label(rect, text, Style{}); }

void label(Rect rect, std::string_view text, const Style& style) {
    if (current_backend) current_backend->label(rect, text, style);
}

int screen_width() { return current_backend ? current_backend->screen_width() : 0; }
int screen_height() { return current_backend ? current_backend->screen_height() : 0; }

}  // namespace eng::gui

namespace eng {

json FieldCodec<gui::Style>::dump(const gui::Style& s) {
    return {{"font_size", s.font_size}, {"color", FieldCodec<Color>::dump(s.color)}};
}

std::string FieldCodec<gui::Style>::load(gui::Style& s, const json& j, LoadContext& ctx) {
    if (!j.is_object()) return detail::expected("an object {\"font_size\", \"color\"}", j);
    // Starting from the current style lets absent keys keep their values. Since s is assigned only
    // after every key has loaded, {"font_size": 20, "size": 3} fails with "/size: unknown key" and
    // leaves the old font size in place.
    gui::Style parsed = s;
    for (auto it = j.begin(); it != j.end(); ++it) {
        std::string err;
        if (it.key() == "font_size")
            err = FieldCodec<int>::load(parsed.font_size, it.value(), ctx);
        else if (it.key() == "color")
            err = FieldCodec<Color>::load(parsed.color, it.value(), ctx);
        else
            err = "unknown key";
        if (!err.empty()) return "/" + it.key() + ": " + err;
    }
    s = parsed;
    return {};
}

template struct ErasedCodec<gui::Style>;

}  // namespace eng
