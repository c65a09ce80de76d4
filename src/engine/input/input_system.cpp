/*
 * Turns input fed between frames into a state that stays fixed for a whole frame. Feed calls check
 * and lower-case key names, then queue events or add up mouse movement; frame_begin applies the
 * queue in order and works out the held, down and up sets that the queries read. Screen size and
 * gamepad axes skip the queue and change at once. Accepted feed calls also go to the journal when
 * one is set.
 */
#include "engine/input/input_system.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/log.hpp"

namespace eng {

namespace {

bool known_key(const std::string& n) {
    static const std::set<std::string, std::less<>> named = {
        "space",     "escape",      "return",    "enter",     "tab",        "backspace",  "delete",
        "insert",    "home",        "end",       "page up",   "page down",  "left shift", "right shift",
        "left ctrl", "right ctrl",  "left alt",  "right alt", "up",         "down",       "left",
        "right",     "mouse 0",     "mouse 1",   "mouse 2",   "mouse 3",    "mouse 4",    "minus",
        "equals",    "comma",       "period",    "slash",     "semicolon",  "quote",      "backquote",
        "left bracket", "right bracket", "backslash", "caps lock",
        // A game controller's buttons, by their position on the pad.
        "gamepad a", "gamepad b", "gamepad x", "gamepad y", "gamepad start", "gamepad back",
        "gamepad left shoulder", "gamepad right shoulder", "gamepad dpad up", "gamepad dpad down",
        "gamepad dpad left", "gamepad dpad right"};
    if (n.size() == 1) return std::isalnum(static_cast<unsigned char>(n[0])) != 0;
    // The digit test rejects "f1x", which atoi alone would read as 1; the range test rejects "f0"
    // and "f13".
    if (n.size() >= 2 && n.size() <= 3 && n[0] == 'f') {
        int number = std::atoi(n.c_str() + 1);
        return std::all_of(n.begin() + 1, n.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) &&
               number >= 1 && number <= 12;
    }
    return named.count(n) != 0;
}

// A query with an unknown name is a programming or data mistake: say so once per name.
void complain_once(const std::string& name) {
    // Shared by all InputSystem objects, so a bad name asked for every frame logs one line. Names
    // are remembered as spelled by the caller, so "Foo" and "foo" are reported separately.
    static std::mutex mutex;
    static std::set<std::string> told;
    std::lock_guard lock(mutex);
    if (told.insert(name).second) Log::error(fmt::format("unknown input name \"{}\"", name));
}

}  // namespace

std::string InputSystem::normalise(std::string_view name) {
    std::string out(name);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool InputSystem::is_known(std::string_view name) { return known_key(normalise(name)); }

// The empty string can signal failure because known_key never accepts an empty name.
std::string InputSystem::queue_key(std::string_view name, bool down) {
    std::string key = normalise(name);
    if (!known_key(key)) {
        Log::error(fmt::format("unknown key name \"{}\"", name));
        return {};
    }
    queued_.push_back({key, down});
    return key;
}

bool InputSystem::key_down(std::string_view name) {
    std::string key = queue_key(name, true);
    if (key.empty()) return false;
    note("key-down " + key);
    return true;
}

bool InputSystem::key_up(std::string_view name) {
    std::string key = queue_key(name, false);
    if (key.empty()) return false;
    note("key-up " + key);
    return true;
}

// Queues only the down event; the copy in pressed_queued_ lets frame_begin produce the matching up
// event one frame later.
bool InputSystem::press(std::string_view name) {
    std::string key = queue_key(name, true);
    if (key.empty()) return false;
    pressed_queued_.push_back(key);
    note("press " + key);
    return true;
}

// Movements add up until the next frame: 3 and then 4 show as 7. Nine significant digits let a
// float be read back from the journal unchanged.
void InputSystem::mouse_move(float dx, float dy) {
    queued_x_ += dx;
    queued_y_ += dy;
    note(fmt::format("mouse {:.9g} {:.9g}", dx, dy));
}

void InputSystem::scroll(float delta) {
    queued_scroll_ += delta;
    note(fmt::format("scroll {:.9g}", delta));
}

// A refused size leaves the previous one in place and is not noted in the journal.
void InputSystem::set_screen_size(int width, int height) {
    if (width <= 0 || height <= 0) {
        Log::error(fmt::format("screen size {} x {} refused: both must be greater than 0", width, height));
        return;
    }
    width_ = width;
    height_ = height;
    note(fmt::format("screen {} {}", width, height));
}

// Example: press("a") before frame 1 puts "a" in held_ and down_ in frame 1 and moves it to
// release_next_frame_; frame 2 then queues its release, so it leaves held_ and enters up_.
void InputSystem::frame_begin() {
    down_.clear();
    up_.clear();
    // Releases go to the front of the queue, so a key pressed again right away goes up and then
    // down in one frame. Behind the new down event they would cancel the second press.
    for (auto& key : release_next_frame_) queued_.insert(queued_.begin(), Event{key, false});
    release_next_frame_ = std::move(pressed_queued_);
    pressed_queued_.clear();
    for (auto& e : queued_) {
        if (e.down) {
            // Only a real change counts: a repeated down for a held key adds nothing to down_. A
            // down and an up in the same frame leave the key in both down_ and up_ but not in
            // held_.
            if (held_.insert(e.key).second) down_.insert(e.key);
        } else if (held_.erase(e.key)) {
            up_.insert(e.key);
        }
    }
    queued_.clear();
    mouse_x_ = std::exchange(queued_x_, 0.0f);
    mouse_y_ = std::exchange(queued_y_, 0.0f);
    scroll_ = std::exchange(queued_scroll_, 0.0f);
}

// The set is searched first, so the name check is paid for only on a miss.
bool InputSystem::held(std::string_view name) const {
    std::string key = normalise(name);
    if (held_.count(key)) return true;
    if (!known_key(key)) complain_once(std::string(name));
    return false;
}

std::vector<std::string> InputSystem::downs() const {
    std::vector<std::string> keys(down_.begin(), down_.end());
    std::sort(keys.begin(), keys.end());
    return keys;
}

bool InputSystem::went_down(std::string_view name) const {
    std::string key = normalise(name);
    if (down_.count(key)) return true;
    if (!known_key(key)) complain_once(std::string(name));
    return false;
}

bool InputSystem::went_up(std::string_view name) const {
    std::string key = normalise(name);
    if (up_.count(key)) return true;
    if (!known_key(key)) complain_once(std::string(name));
    return false;
}

// Axis names must match exactly, case included, unlike key names.
float InputSystem::axis(std::string_view name) const {
    if (name == "Mouse X") return mouse_x_;
    if (name == "Mouse Y") return mouse_y_;
    if (name == "Mouse ScrollWheel") return scroll_;
    for (const auto& [axis_name, value] : gamepad_axes_)
        if (axis_name == name) return value;
    complain_once(std::string(name));
    return 0;
}

bool InputSystem::set_gamepad_axis(std::string_view name, float value) {
    for (auto& [axis_name, held_value] : gamepad_axes_)
        if (axis_name == name) {
            // NaN or infinity becomes 0 and 2.5 becomes 1; the journal gets this stored value, not
            // the one passed in.
            held_value = std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
            note(fmt::format("axis {:.9g} {}", held_value, axis_name));
            return true;
        }
    Log::error(fmt::format("unknown gamepad axis \"{}\"", name));
    return false;
}

void InputSystem::dump(nlohmann::json& state) const {
    std::vector<std::string> held(held_.begin(), held_.end());
    // A hash set has no fixed order; sorting makes dumps of equal states equal.
    std::sort(held.begin(), held.end());
    state["input"] = {{"held", held}, {"screen", {width_, height_}}};
}

static const SystemFactories input_factory("input", 10, [](World&, const SystemOptions&) {
    return std::make_unique<InputSystem>();
});

}  // namespace eng
