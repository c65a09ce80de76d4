#pragma once
// The game's settings: ad-network identifiers and outside addresses, a flat JSON object of
// strings in assets/settings.json. Problems with the file are logged naming the file and the
// key; a lookup never throws and reads empty when the value is missing.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class Settings {
public:
    Settings() = default;
    // Reads `file`; every problem is logged as an error and kept in problems().
    static Settings from_file(const std::filesystem::path& file);
    // Reads JSON text; `origin` names it in messages.
    static Settings from_text(std::string_view text, std::string origin);

    std::optional<std::string> find(std::string_view key) const;
    // The value, or empty after an error line naming the file and the key.
    std::string get(std::string_view key) const;
    // The value, or `fallback` when the key is missing (no error).
    std::string get_or(std::string_view key, std::string_view fallback) const;

    const std::string& origin() const { return origin_; }
    const std::vector<std::string>& problems() const { return problems_; }

private:
    void problem(std::string text);

    std::string origin_;
    std::map<std::string, std::string, std::less<>> values_;
    std::vector<std::string> problems_;
    bool readable_ = false;
};

// The settings of the running game: settings.json under Assets::root(), read on first use.
const Settings& settings();
// Drops the cached settings so the next settings() reads the file again.
void reload_settings();
// Replaces the running game's settings (tools and tests that build them in code).
void set_settings(Settings replacement);

}  // namespace eng
