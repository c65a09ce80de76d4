#pragma once
// The player's own settings: music and effects volume, fullscreen, the graphics quality and the
// driving keys, kept
// in settings.json in the data directory across launches. A bad value in the file is a warning
// naming the file and the key and reads as its default; the rest of the file still counts, keys
// this version does not know are kept when the file is written again, and a file that is not
// JSON at all is moved aside (settings.json.corrupt-<UTC time>) before a fresh one is written.
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace eng {

class World;

struct UserSettings {
    static constexpr const char* file_name = "settings.json";

    float music_volume = 1;    // 0..1
    float effects_volume = 1;  // 0..1
    bool fullscreen = false;
    // Which OpenGL the window asks for at start: "gl" (desktop OpenGL 3.3 core) or "gles"
    // (OpenGL ES 3.0); the command line's --gl-profile goes first.
    std::string gl_profile = "gl";

    // How much drawing the window does. A quality ("low", "medium", "high") stands for a render
    // scale and a shadow quality, which the player may then change one by one; every quality
    // draws the same objects, the lower ones at fewer pixels and with coarser shadows.
    std::string graphics_quality = "medium";
    float render_scale = 0.6f;              // of the window's pixels the scene is drawn at, 0.5..1
    std::string shadow_quality = "medium";  // "low", "medium" or "high"
    static constexpr float least_render_scale = 0.5f;
    static const std::vector<std::string>& graphics_qualities();  // low first
    // Sets the quality and the render scale and shadow quality it stands for; false, changing
    // nothing, for a name that is not a quality.
    bool set_graphics_quality(std::string_view quality);

    // Action -> key name (as input knows keys): "accelerate", "brake", "steer_left",
    // "steer_right", "pause".
    std::map<std::string, std::string, std::less<>> key_bindings = default_key_bindings();

    static std::map<std::string, std::string, std::less<>> default_key_bindings();
    // The key bound to an action, or empty for an action nobody bound.
    std::string key_for(std::string_view action) const {
        auto it = key_bindings.find(action);
        return it == key_bindings.end() ? std::string() : it->second;
    }

    // The one-time hints the player has been shown, by the names the game gives them
    // ("seen_hints" in the file), so each shows once per player rather than once per launch.
    std::set<std::string, std::less<>> seen_hints;
    bool seen(std::string_view hint) const { return seen_hints.find(hint) != seen_hints.end(); }

    // Where the values were read from, what was wrong in the file, and what it held besides.
    std::filesystem::path file;
    std::vector<std::string> problems;
    nlohmann::json unknown = nlohmann::json::object();
};

// What asking for a key binding came to.
struct KeyRebind {
    enum class Result {
        bound,           // the action now has the key
        unchanged,       // it had it already
        taken,           // another action has it; nothing changed
        not_a_key,       // not a keyboard key's name (mouse and gamepad buttons are not)
        no_such_action,  // not an action of key_bindings
    };
    Result result = Result::no_such_action;
    // For `taken`, the action that holds the key: another binding, or a key that always drives
    // (the arrows steer and drive, space is the handbrake) whatever the bindings say.
    std::string holder;
};
// Binds `key` (any case) to `action`. A key another action holds is refused rather than swapped,
// so a rebinding never moves some other action onto a key the player did not choose.
KeyRebind rebind_key(UserSettings& settings, std::string_view action, std::string_view key);
// The keys that drive whatever the bindings say, and the action each stands for.
const std::map<std::string, std::string, std::less<>>& fixed_drive_keys();

// Reads a settings file; a missing file reads as the defaults without a warning.
UserSettings read_user_settings(const std::filesystem::path& file);
// Writes the settings to their file (a temporary file renamed over the old one, so a crash
// never leaves half a file); false after an error line naming the file.
bool write_user_settings(const UserSettings& settings);

// The settings of the world's player, read from the world's data directory on first use (the
// defaults, kept in memory only, when the world has none).
UserSettings& user_settings(World& world);
// Writes them back to the data directory; false when there is none or the write failed.
bool save_user_settings(World& world);

}  // namespace eng
