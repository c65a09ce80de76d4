// The executable's host layer through SDL: assets through SDL's file streams answer as the
// folders do, the data folder SDL gives on Linux is the one the game always used, and outside
// addresses go out through SDL_OpenURL only after the scheme check.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "app/window/sdl_file_source.hpp"
#include "app/window/sdl_host.hpp"
#include "engine/shell/shell_system.hpp"
#include "platform/file_source.hpp"
#include "platform/store.hpp"
#include "platform/world.hpp"
#include "support/scratch_dir.hpp"
#include "support/scoped_env.hpp"

namespace {

using namespace std::string_literals;

TEST(SdlHost, TheExecutableReadsItsAssetsThroughSdl) {
    EXPECT_NE(dynamic_cast<const app::window::SdlFiles*>(eng::asset_files().get()), nullptr);
}

TEST(SdlHost, SdlFilesAnswerAsTheFoldersDo) {
    test_support::ScratchDir dir("tr-sdl-files");
    std::filesystem::create_directories(dir.path() / "sub");
    const std::string binary = "PNG\0\x01\xff"s + std::string(200000, 'x');  // past one read chunk
    std::ofstream(dir.path() / "big.bin", std::ios::binary) << binary;
    std::ofstream(dir.path() / "a.json", std::ios::binary) << "{}";
    app::window::SdlFiles sdl;
    eng::FolderFiles folder;

    std::string bytes, error;
    ASSERT_TRUE(sdl.read(dir.path() / "big.bin", bytes, error)) << error;
    EXPECT_EQ(bytes, binary);
    EXPECT_FALSE(sdl.read(dir.path() / "missing.json", bytes, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(sdl.read(dir.path() / "sub", bytes, error)) << "a folder is no file";
    for (const char* name : {"big.bin", "a.json", "missing.json", "sub"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(sdl.is_file(dir.path() / name), folder.is_file(dir.path() / name));
        EXPECT_EQ(sdl.stamp(dir.path() / name), folder.stamp(dir.path() / name));
    }
    EXPECT_EQ(sdl.list(dir.path()), (std::vector<std::string>{"a.json", "big.bin"}));
}

// On Linux SDL's pref path is ~/.local/share/<app>, so a player's saved game stays where it was.
TEST(SdlHost, TheDataFolderWithoutXdgDataHomeIsTheOneTheGameAlwaysUsed) {
    test_support::ScratchDir home("tr-sdl-home");
    test_support::ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    test_support::ScopedEnv home_env("HOME", home.path().c_str());
    const auto expected = home.path() / ".local" / "share" / "turret-rally";
    const auto pref = app::window::sdl_pref_path("turret-rally");
    ASSERT_TRUE(pref);
    EXPECT_EQ(pref->lexically_normal(), (expected / "").lexically_normal());
    EXPECT_EQ(eng::default_data_dir("turret-rally"), expected);
    EXPECT_TRUE(std::filesystem::is_directory(expected));
}

// A stand-in browser opener on the PATH notes what it was given: an http address reaches it
// through SDL_OpenURL; one the scheme check refuses never does.
TEST(SdlHost, OutsideAddressesGoThroughSdlAfterTheSchemeCheck) {
    test_support::ScratchDir dir("tr-sdl-url");
    const auto noted = dir.path() / "opened.txt";
    std::filesystem::create_directories(dir.path() / "bin");
    const auto opener = dir.path() / "bin" / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\necho \"$@\" >> \"" << noted.string() << "\"\n";
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    const std::string path = (dir.path() / "bin").string() + ":" + std::getenv("PATH");
    test_support::ScopedEnv path_env("PATH", path.c_str());

    eng::World world;
    eng::ShellSystem shell(world, true);
    EXPECT_FALSE(shell.open_url("file:///etc/passwd"));
    EXPECT_FALSE(shell.open_url("https://example.com/a;rm -rf"));
    EXPECT_TRUE(shell.open_url("https://example.com/rate?app=turret-rally"));
    std::string seen;
    for (int i = 0; i < 100 && seen.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(noted);
        seen.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(seen, "https://example.com/rate?app=turret-rally\n") << "the one address let through, once";
}

}  // namespace
