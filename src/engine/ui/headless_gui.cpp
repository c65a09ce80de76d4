#include "engine/ui/headless_gui.hpp"

#include <nlohmann/json.hpp>

namespace eng {

HeadlessGui::HeadlessGui(int width, int height) : width_(width), height_(height) { gui::set_backend(this); }

HeadlessGui::~HeadlessGui() {
    if (gui::backend() == this) gui::set_backend(nullptr);
}

void HeadlessGui::set_screen_size(int width, int height) {
    width_ = width;
    height_ = height;
}

void HeadlessGui::click_next_pass(std::string caption) { pending_.push_back(std::move(caption)); }

void HeadlessGui::late_frame() {
    in_pass_ = true;
    current_pass_.clear();
    for (auto& caption : pending_) armed_.push_back({caption, false, {}});
    pending_.clear();
}

bool HeadlessGui::button(const gui::Rect& rect, std::string_view caption) {
    Control control{"button", rect, std::string(caption), false};
    for (auto& click : armed_)
        if (!click.done && click.caption == caption) {
            click.done = true;
            control.clicked = true;
            break;
        }
    current_pass_.push_back(control);
    return control.clicked;
}

void HeadlessGui::label(const gui::Rect& rect, std::string_view text, const gui::Style&) {
    current_pass_.push_back({"label", rect, std::string(text), false});
}

void HeadlessGui::frame_end() {
    if (!in_pass_) return;
    in_pass_ = false;
    last_pass_ = std::move(current_pass_);
    current_pass_.clear();
    for (auto& click : armed_) {
        for (auto& c : last_pass_)
            if (c.kind == "button") click.captions_seen.push_back(c.text);
        finished_.push_back(std::move(click));
    }
    armed_.clear();
}

void HeadlessGui::dump(nlohmann::json& state) const {
    nlohmann::json controls = nlohmann::json::array();
    for (auto& c : last_pass_)
        controls.push_back({{"kind", c.kind},
                            {"rect", {c.rect.x, c.rect.y, c.rect.width, c.rect.height}},
                            {"text", c.text},
                            {"clicked", c.clicked}});
    state["gui"] = {{"screen", {width_, height_}}, {"controls", std::move(controls)}};
}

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
