#pragma once
// The immediate-mode GUI of the components drawn through ImGui: buttons and labels at their
// pixel rects in one borderless, transparent window that covers the screen.
#include <string_view>

#include "app/window/ui_fonts.hpp"
#include "engine/ui/gui_pass_record.hpp"
#include "platform/gui.hpp"

namespace app::window {

class ImGuiGui : public eng::gui::Backend {
public:
    // Becomes the GUI backend while it lives; each pass's controls go to `record` (if any) for
    // the state dump, as the headless GUI keeps them.
    ImGuiGui(const UiFonts& fonts, eng::GuiPassRecord* record);
    ~ImGuiGui() override;
    ImGuiGui(const ImGuiGui&) = delete;
    ImGuiGui& operator=(const ImGuiGui&) = delete;

    // Around the world's frame, inside an ImGui frame; sizes are window pixels.
    void begin_pass(int width, int height);
    void end_pass();
    // Whether the pointer was over one of the pass's controls (so the click is the GUI's).
    bool pointer_over_control() const { return pointer_over_control_; }

    bool button(const eng::gui::Rect& rect, std::string_view caption) override;
    void label(const eng::gui::Rect& rect, std::string_view text, const eng::gui::Style& style) override;
    int screen_width() const override { return width_; }
    int screen_height() const override { return height_; }

private:
    const UiFonts& fonts_;
    eng::GuiPassRecord* record_;
    int width_ = 1280, height_ = 720;
    int next_id_ = 0;
    bool in_pass_ = false;
    bool pointer_over_control_ = false;
};

}  // namespace app::window
