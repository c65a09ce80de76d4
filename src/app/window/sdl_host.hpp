#pragma once
// What the executable takes from its host through SDL rather than from the desktop directly: the
// asset files (`SdlFiles`), the app's own data folder and the opening of outside addresses. All
// three are installed when the executable starts, before the game boots, so headless runs of the
// executable use them too; SDL's file streams, its pref path and its URL opening need no
// SDL_Init.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace app::window {

// SDL_GetPrefPath with no organisation: ~/.local/share/<app> on Linux (what the game used before
// SDL was asked), the app's files folder on a phone; none when SDL cannot give one.
std::optional<std::filesystem::path> sdl_pref_path(std::string_view app_name);
// SDL_OpenURL: xdg-open on Linux, the phone's browser elsewhere.
bool sdl_open_url(const std::string& address, std::string& error);

}  // namespace app::window
