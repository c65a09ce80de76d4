#pragma once
// The immediate-mode GUI without a window: it records each pass's controls for the state dump
// and clicks, on request, the button with a given caption in the next pass.
#include <string>
#include <vector>

#include "engine/ui/gui_pass_record.hpp"
#include "platform/gui.hpp"
#include "platform/world.hpp"

namespace eng {

class HeadlessGui : public System, public gui::Backend {
public:
    // Becomes the GUI backend while it lives.
    explicit HeadlessGui(int width = 1280, int height = 720);
    ~HeadlessGui() override;

    using Control = GuiPassRecord::Control;

    // The button with this caption returns true in the next GUI pass (the first one drawn
    // with it, if several are).
    void click_next_pass(std::string caption);
    bool click_pending() const { return !pending_.empty(); }
    // After a pass with a requested click: whether a button took it.
    struct ClickResult {
        std::string caption;
        bool done = false;
        std::vector<std::string> captions_seen;
    };
    const std::vector<ClickResult>& finished_clicks() const { return finished_; }
    void clear_finished_clicks() { finished_.clear(); }

    // The controls of the last complete pass.
    const std::vector<Control>& last_pass() const { return record_.last_pass(); }
    void set_screen_size(int width, int height);

    // gui::Backend
    bool button(const gui::Rect& rect, std::string_view caption) override;
    void label(const gui::Rect& rect, std::string_view text, const gui::Style& style) override;
    int screen_width() const override { return width_; }
    int screen_height() const override { return height_; }

    // System: the GUI pass runs between the late frame and the end of the frame.
    void late_frame() override;
    void frame_end() override;
    void dump(nlohmann::json& state) const override;

private:
    int width_, height_;
    GuiPassRecord record_;
    std::vector<std::string> pending_;  // requested for the next pass
    std::vector<ClickResult> armed_;    // taken by this pass
    std::vector<ClickResult> finished_;
};

}  // namespace eng
