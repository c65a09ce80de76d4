/*
 * Draws buttons and labels through ImGui in a window the size of the screen, while registered as
 * the GUI backend. begin_pass opens that window, controls are placed in it at absolute positions,
 * and end_pass closes it and notes whether the pointer was on a control. Controls called outside a
 * pass do nothing. When a record is given, it receives the same passes and controls.
 */
#include "app/window/imgui_gui.hpp"

#include <imgui.h>

#include <string>

namespace app::window {

namespace {
constexpr ImGuiWindowFlags pass_window_flags =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing |
    ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoScrollWithMouse;
}

ImGuiGui::ImGuiGui(const UiFonts& fonts, eng::GuiPassRecord* record) : fonts_(fonts), record_(record) {
    eng::gui::set_backend(this);
}

ImGuiGui::~ImGuiGui() {
    // Another backend may have been set since, and it must not be cleared.
    if (eng::gui::backend() == this) eng::gui::set_backend(nullptr);
}

void ImGuiGui::begin_pass(int width, int height) {
    width_ = width;
    height_ = height;
    // Restarting the count gives the nth button the same id each frame, which ImGui needs to match
    // a press with its later release.
    next_id_ = 0;
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(static_cast<float>(width), static_cast<float>(height)));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::Begin("##gui pass", nullptr, pass_window_flags);
    in_pass_ = true;
    if (record_) record_->begin_pass(width, height);
}

void ImGuiGui::end_pass() {
    if (!in_pass_) return;
    // The active test also covers a button that is held after the pointer has slid off it.
    pointer_over_control_ = ImGui::IsAnyItemHovered() || ImGui::IsAnyItemActive();
    ImGui::End();
    // Matches the two pushes in begin_pass.
    ImGui::PopStyleVar(2);
    in_pass_ = false;
    if (record_) record_->end_pass();
}

bool ImGuiGui::button(const eng::gui::Rect& rect, std::string_view caption) {
    if (!in_pass_) return false;
    // Captions repeat (two "Next" buttons), so each control of the pass gets its own id.
    ImGui::PushID(next_id_++);
    ImGui::SetCursorScreenPos(ImVec2(rect.x, rect.y));
    // A string_view need not end in a null character, so the caption is copied for ImGui.
    bool clicked = ImGui::Button(std::string(caption).c_str(), ImVec2(rect.width, rect.height));
    ImGui::PopID();
    if (record_) record_->add({"button", rect, std::string(caption), clicked});
    return clicked;
}

void ImGuiGui::label(const eng::gui::Rect& rect, std::string_view text, const eng::gui::Style& style) {
    if (!in_pass_) return;
    // Recorded before the empty test, so a label without text still appears in the record.
    if (record_) record_->add({"label", rect, std::string(text), false});
    if (text.empty()) return;
    float size = static_cast<float>(style.font_size);
    ImU32 colour = ImGui::ColorConvertFloat4ToU32(ImVec4(style.color.r, style.color.g, style.color.b, style.color.a));
    ImDrawList* list = ImGui::GetWindowDrawList();
    // Text wraps at the rect's width, and lines that run past its bottom are cut off here.
    list->PushClipRect(ImVec2(rect.x, rect.y), ImVec2(rect.x + rect.width, rect.y + rect.height), true);
    list->AddText(fonts_.for_size(size), size, ImVec2(rect.x, rect.y), colour, text.data(), text.data() + text.size(),
                  rect.width);
    list->PopClipRect();
}

}  // namespace app::window
