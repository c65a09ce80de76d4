#pragma once
// The input state of the frames. The window feeds it from its events (key names as the window
// library spells them, lower-cased), the scenario runner from its verbs; changes fed between two
// frames show in the next frame.
#include <array>
#include <string>
#include <utility>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/core/input_journal.hpp"
#include "platform/world.hpp"

namespace eng {

class InputSystem : public System {
public:
    InputSystem() = default;

    // ---- feed: each returns false, with a logged error, for an unknown key name ----
    bool key_down(std::string_view name);
    bool key_up(std::string_view name);
    // Down in the next frame and up in the frame after it.
    bool press(std::string_view name);
    bool hold(std::string_view name) { return key_down(name); }
    bool release(std::string_view name) { return key_up(name); }
    void mouse_move(float dx, float dy);
    void scroll(float delta);
    void set_screen_size(int width, int height);
    // Every accepted feed call is noted there too, while one is set.
    void set_journal(InputJournal* journal) { journal_ = journal; }
    // A game controller's stick or trigger position, -1..1 (triggers 0..1), held until changed.
    // Names: "Gamepad LeftX", "Gamepad LeftY", "Gamepad LeftTrigger", "Gamepad RightTrigger";
    // false, with a logged error, for another.
    bool set_gamepad_axis(std::string_view name, float value);

    // ---- this frame ----
    bool held(std::string_view name) const;
    bool went_down(std::string_view name) const;
    std::vector<std::string> downs() const;  // in name order
    bool went_up(std::string_view name) const;
    float axis(std::string_view name) const;
    int screen_width() const { return width_; }
    int screen_height() const { return height_; }

    void frame_begin() override;
    void dump(nlohmann::json& state) const override;

    static std::string normalise(std::string_view name);
    static bool is_known(std::string_view name);

private:
    // The normalised key, or "" (with a logged error) for an unknown name.
    std::string queue_key(std::string_view name, bool down);
    void note(std::string event) const {
        if (journal_) journal_->note(std::move(event));
    }

    InputJournal* journal_ = nullptr;
    struct Event {
        std::string key;
        bool down;
    };
    std::vector<Event> queued_;
    std::vector<std::string> release_next_frame_;  // pressed keys that go up one frame later
    std::vector<std::string> pressed_queued_;      // pressed keys waiting for their down frame
    std::unordered_set<std::string> held_, down_, up_;
    float queued_x_ = 0, queued_y_ = 0, queued_scroll_ = 0;
    float mouse_x_ = 0, mouse_y_ = 0, scroll_ = 0;
    int width_ = 1280, height_ = 720;
    std::array<std::pair<std::string, float>, 4> gamepad_axes_{{{"Gamepad LeftX", 0.0f},
                                                                 {"Gamepad LeftY", 0.0f},
                                                                 {"Gamepad LeftTrigger", 0.0f},
                                                                 {"Gamepad RightTrigger", 0.0f}}};
};

}  // namespace eng
