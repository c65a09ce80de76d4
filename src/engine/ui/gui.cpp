/*
 * Forwards immediate-mode GUI calls to one shared backend and notes clicked buttons in one shared
 * journal. Without a backend no button is clicked, labels are dropped and the screen measures 0 by
 * 0.
 */
#include "platform/gui.hpp"

#include <string>

#include "engine/ui/gui_journal.hpp"

namespace eng::gui {

namespace {
// Neither pointer owns its object, so it must be reset before that object dies.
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
