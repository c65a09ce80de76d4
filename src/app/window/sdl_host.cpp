/*
 * Connects the engine to SDL through callbacks, registered as a side effect of initialising a
 * constant at namespace scope.
 */
#include "app/window/sdl_host.hpp"

#include <SDL.h>

#include <memory>

#include "app/window/sdl_file_source.hpp"
#include "engine/shell/shell_system.hpp"
#include "platform/file_source.hpp"
#include "platform/store.hpp"

namespace app::window {

std::optional<std::filesystem::path> sdl_pref_path(std::string_view app_name) {
    char* path = SDL_GetPrefPath("", std::string(app_name).c_str());
    if (!path) return std::nullopt;
    std::filesystem::path found(path);
    // SDL allocated the string, so it is freed with SDL_free, and only after the path has copied
    // it.
    SDL_free(path);
    return found;
}

bool sdl_open_url(const std::string& address, std::string& error) {
    if (SDL_OpenURL(address.c_str()) == 0) return true;
    error = SDL_GetError();
    return false;
}

namespace {
const bool installed = [] {
    eng::set_asset_files(std::make_shared<SdlFiles>());
    eng::set_pref_path_finder(sdl_pref_path);
    eng::ShellSystem::set_host_opener(sdl_open_url);
    return true;
}();
}  // namespace

}  // namespace app::window
