// Where the player's data lives, following the XDG base directory rules: a relative
// XDG_DATA_HOME is to be ignored, as is an empty one.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/store.hpp"

namespace eng {
namespace {

std::filesystem::path home_dir() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    // Services and some shells start without HOME; the password database still knows it.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        *found->pw_dir)
        return found->pw_dir;
    return std::filesystem::temp_directory_path();
}

}  // namespace

std::filesystem::path default_data_dir(std::string_view app_name) {
    const std::string app(app_name);
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        std::filesystem::path base(xdg);
        if (base.is_absolute()) return base / app;
    }
    return home_dir() / ".local" / "share" / app;
}

}  // namespace eng
