// Where the player's data folder is found, for each way the environment can be set.
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/store.hpp"

namespace {

// Sets or clears an environment variable for one scope, then puts back what was there.
class ScopedEnv {
public:
    // Null unsets the variable while "" sets it to an empty value, two states the cases below tell
    // apart. The old value is copied into a string before any change, because the pointer from
    // getenv may not stay valid once setenv or unsetenv runs.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    // A copy would restore the variable a second time, possibly in the middle of another scope.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* name_;
    // Empty optional means the variable was unset, so the destructor removes it rather than
    // leaving it set to "".
    std::optional<std::string> old_;
};

TEST(DefaultDataDir, FollowsXdgDataHomeOnlyWhenItIsAnAbsolutePath) {
    struct Case {
        const char* name;
        const char* xdg_data_home;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"absolute XDG_DATA_HOME", "/srv/data", "/home/player", "/srv/data/turret-rally"},
        {"trailing slash", "/srv/data/", "/home/player", "/srv/data/turret-rally"},
        {"relative XDG_DATA_HOME is ignored", "data", "/home/player", "/home/player/.local/share/turret-rally"},
        {"empty XDG_DATA_HOME is ignored", "", "/home/player", "/home/player/.local/share/turret-rally"},
        {"no XDG_DATA_HOME", nullptr, "/home/player", "/home/player/.local/share/turret-rally"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg_data_home);
        ScopedEnv home("HOME", c.home);
        // Normalizing both sides makes a doubled separator harmless: "/srv/data//turret-rally"
        // would still match "/srv/data/turret-rally".
        EXPECT_EQ(eng::default_data_dir("turret-rally").lexically_normal(),
                  std::filesystem::path(c.expected).lexically_normal());
    }
}

TEST(DefaultDataDir, WithoutHomeItStillNamesAnAbsoluteFolderOfTheApp) {
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", nullptr);
    const auto dir = eng::default_data_dir("turret-rally");
    EXPECT_TRUE(dir.is_absolute()) << dir;
    // This also rules out a trailing slash, since the filename of "x/turret-rally/" is empty.
    EXPECT_EQ(dir.filename(), "turret-rally");
}

// The host's folder counts only where the environment names none: with no XDG_DATA_HOME at all.
// A set one (even a relative or empty one, which still mean ~/.local/share) keeps today's folder.
TEST(DefaultDataDir, TheHostsFolderIsUsedOnlyWithoutXdgDataHome) {
    struct Case {
        const char* name;
        const char* xdg_data_home;
        // What the finder answers; nullopt stands for a host that has no folder to give.
        std::optional<std::filesystem::path> host;
        const char* expected;
    };
    const Case cases[] = {
        {"no XDG_DATA_HOME: the host's folder", nullptr, "/data/app/files/turret-rally/", "/data/app/files/turret-rally"},
        {"absolute XDG_DATA_HOME wins", "/srv/data", "/data/app/files/turret-rally/", "/srv/data/turret-rally"},
        {"relative XDG_DATA_HOME keeps HOME's", "data", "/data/app/files/turret-rally/",
         "/home/player/.local/share/turret-rally"},
        {"empty XDG_DATA_HOME keeps HOME's", "", "/data/app/files/turret-rally/", "/home/player/.local/share/turret-rally"},
        {"the host cannot tell", nullptr, std::nullopt, "/home/player/.local/share/turret-rally"},
        {"the host's answer is relative", nullptr, "files/turret-rally", "/home/player/.local/share/turret-rally"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg_data_home);
        ScopedEnv home("HOME", "/home/player");
        // Fresh for each case, so an empty string afterwards proves the finder was not called.
        std::string asked;
        // The lambda refers to this pass's locals, so it must not be called after the pass ends;
        // the next pass replaces it.
        eng::set_pref_path_finder([&](std::string_view app) {
            asked = app;
            return c.host;
        });
        // Compared without normalizing, so the slash that ends the host's answer must be gone: as
        // paths, "a/b/" and "a/b" are unequal.
        EXPECT_EQ(eng::default_data_dir("turret-rally"), std::filesystem::path(c.expected));
        if (!c.xdg_data_home) EXPECT_EQ(asked, "turret-rally");
        else EXPECT_EQ(asked, "") << "the host is not asked when XDG_DATA_HOME is set";
    }
    // The finder outlives the test unless cleared, and would affect later lookups in this process.
    eng::set_pref_path_finder(nullptr);
}

}  // namespace
