/*
 * Stands in for a drawn GUI by recording controls and answering requested clicks. A request waits
 * in pending_, is armed by late_frame when the pass begins, may be taken by a button during it,
 * and reaches finished_ in frame_end.
 */
#include "engine/ui/headless_gui.hpp"

#include <nlohmann/json.hpp>

namespace eng {

HeadlessGui::HeadlessGui(int width, int height) : width_(width), height_(height) {
    record_.set_screen_size(width, height);
    gui::set_backend(this);
}

HeadlessGui::~HeadlessGui() {
    // Another backend may have been set since, and that one must stay.
    if (gui::backend() == this) gui::set_backend(nullptr);
}

void HeadlessGui::set_screen_size(int width, int height) {
    width_ = width;
    height_ = height;
    record_.set_screen_size(width, height);
}

void HeadlessGui::click_next_pass(std::string caption) { pending_.push_back(std::move(caption)); }

// Requests are armed only here, so one made while a pass is running waits for the next.
void HeadlessGui::late_frame() {
    record_.begin_pass(width_, height_);
    for (auto& caption : pending_) armed_.push_back({caption, false, {}});
    pending_.clear();
}

bool HeadlessGui::button(const gui::Rect& rect, std::string_view caption) {
    Control control{"button", rect, std::string(caption), false};
    // Each button takes at most one request and each request serves one button. With "OK"
    // requested twice, the first two "OK" buttons drawn are each clicked once.
    for (auto& click : armed_)
        if (!click.done && click.caption == caption) {
            click.done = true;
            control.clicked = true;
            break;
        }
    const bool clicked = control.clicked;
    record_.add(std::move(control));
    return clicked;
}

void HeadlessGui::label(const gui::Rect& rect, std::string_view text, const gui::Style&) {
    record_.add({"label", rect, std::string(text), false});
}

void HeadlessGui::frame_end() {
    // Without a begun pass, armed clicks are left as they are.
    if (!record_.in_pass()) return;
    record_.end_pass();
    for (auto& click : armed_) {
        // end_pass has just published this pass, so these are the captions the click could have
        // matched. A click that no button took is finished too, with done still false, and is not
        // retried.
        for (auto& c : record_.last_pass())
            if (c.kind == "button") click.captions_seen.push_back(c.text);
        finished_.push_back(std::move(click));
    }
    armed_.clear();
}

void HeadlessGui::dump(nlohmann::json& state) const { record_.dump(state); }

}  // namespace eng

namespace eng {
namespace {
// A window's renderer brings its own GUI backend; without one the recorder stands in.
const SystemFactories headless_gui_factory("headless-gui", 90,
                                           [](World&, const SystemOptions& options) -> std::unique_ptr<System> {
                                               if (!options.headless) return nullptr;
                                               return std::make_unique<HeadlessGui>();
                                           });
}  // namespace
}  // namespace eng
