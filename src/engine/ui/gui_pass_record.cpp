/*
 * Collects controls between begin_pass and end_pass and publishes them as a whole, so a dump taken
 * in the middle of a pass still shows the previous one.
 */
#include "engine/ui/gui_pass_record.hpp"

#include <nlohmann/json.hpp>

namespace eng {

void GuiPassRecord::set_screen_size(int width, int height) {
    width_ = width;
    height_ = height;
}

void GuiPassRecord::begin_pass(int width, int height) {
    set_screen_size(width, height);
    in_pass_ = true;
    current_pass_.clear();
}

// A control that arrives outside a pass is dropped.
void GuiPassRecord::add(Control control) {
    if (in_pass_) current_pass_.push_back(std::move(control));
}

void GuiPassRecord::end_pass() {
    if (!in_pass_) return;
    in_pass_ = false;
    last_pass_ = std::move(current_pass_);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly.
    current_pass_.clear();
}

void GuiPassRecord::dump(nlohmann::json& state) const {
    nlohmann::json controls = nlohmann::json::array();
    for (auto& c : last_pass_)
        controls.push_back({{"kind", c.kind},
                            {"rect", {c.rect.x, c.rect.y, c.rect.width, c.rect.height}},
                            {"text", c.text},
                            {"clicked", c.clicked}});
    state["gui"] = {{"screen", {width_, height_}}, {"controls", std::move(controls)}};
}

}  // namespace eng
