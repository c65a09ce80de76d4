// Where the player's data lives, following the XDG base directory rules: a relative
// XDG_DATA_HOME is to be ignored, as is an empty one. Where the environment names no folder, the
// host's own folder for the app (a phone has no HOME to speak of).
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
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

struct Finder {
    std::mutex mutex;
    PrefPathFinder find;
};
Finder& finder() {
    static Finder f;
    return f;
}

}  // namespace

void set_pref_path_finder(PrefPathFinder find) {
    auto& f = finder();
    std::lock_guard lock(f.mutex);
    f.find = std::move(find);
}

std::filesystem::path default_data_dir(std::string_view app_name) {
    const std::string app(app_name);
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) {
        std::filesystem::path base(xdg);
        if (base.is_absolute()) return base / app;
    }
    if (!xdg) {
        PrefPathFinder find;
        {
            auto& f = finder();
            std::lock_guard lock(f.mutex);
            find = f.find;
        }
        if (find)
            if (auto pref = find(app_name); pref && pref->is_absolute()) {
                auto dir = pref->lexically_normal();
                // "/home/player/.local/share/turret-rally/" names the folder, not a file in it.
                if (!dir.has_filename()) dir = dir.parent_path();
                return dir;
            }
    }
    return home_dir() / ".local" / "share" / app;
}

}  // namespace eng
