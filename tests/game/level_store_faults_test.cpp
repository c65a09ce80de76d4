// A level completed while the disk fails under the store: whichever write or sync of the payment
// fails, the result panel still shows, the buttons still lead on, the failure is logged and shown
// (the warning strip's reason, and a panel that says the reward could not be saved instead of
// promising it), and the next boot reads the coins and unlock from before the level or after it.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <sstream>

#include "level_fixture.hpp"
#include "platform/store.hpp"
#include "store/fault_vfs.hpp"
#include "support/scratch_dir.hpp"

namespace {

using level_test::LevelWorld;
using store_test::FaultVfs;

struct Saved {
    int coins;
    int unlocked;
    friend bool operator==(const Saved&, const Saved&) = default;
};

Saved read_saved(const std::filesystem::path& file) {
    auto store = eng::open_sqlite_store(file);
    return {store->get_int("total_coins"), store->get_int("Unlock_levels1")};
}

class LevelStoreFaults : public LevelWorld {
protected:
    ~LevelStoreFaults() override { world->set_store(eng::make_memory_store()); }  // closed before the VFS goes

    struct Played {
        bool warned = false;         // anything logged above info
        std::string reward;          // what the complete panel said of the reward
        std::string unsaved_reason;  // what the warning strip says once the panel is up
    };

    // Boots the saved game, plays level 0 to its complete panel with the given faults armed,
    // leaves for the menu and quits.
    Played complete_level(unsigned kinds, int nth, bool persist) {
        std::filesystem::remove_all(dir.path() / "data");
        {
            auto seed = eng::open_sqlite_store(file);
            seed->set_int("total_coins", 900);
            seed->set_int("Unlock_levels1", 0);
        }
        world->set_store(eng::open_sqlite_store(file));
        open_level(0);
        eng::LogCapture log;
        vfs.arm(kinds, nth, persist);
        scene.controller->Level_complete();
        seconds(2.1);
        EXPECT_TRUE(scene.complete_panel->active_self());
        EXPECT_EQ(world->time_scale(), 0.0f);
        Played played;
        played.reward = scene.reward_text->text;
        played.unsaved_reason = store().unsaved_reason();
        scene.controller->Next();
        frames(1);
        EXPECT_EQ(world->scene_name(), "MainMenu") << "the game plays on";
        world->set_store(eng::make_memory_store());
        vfs.disarm();
        for (const auto& line : log.lines()) played.warned = played.warned || line.level != eng::LogLevel::info;
        return played;
    }

    // The saved game (900 coins, nothing unlocked) on a small disk of its own, filled to the last
    // byte, then level 0 played to its complete panel. Runs in a child process that mounts the
    // disk in a mount namespace of its own, so nothing of it outlives the child. Returns the exit
    // code: 0 when all held, 1 with the failures on stderr, 77 where no disk can be mounted.
    int complete_level_on_a_full_disk(bool after_a_crash) {
        const std::filesystem::path disk = dir / "disk";
        std::filesystem::create_directories(disk);
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m") != 0)
            return 77;
        std::ostringstream failures;
        auto expect = [&](bool ok, const std::string& what) {
            if (!ok) failures << what << "\n";
        };
        const std::filesystem::path saved = disk / "prefs.sqlite3";
        auto seed_store = [](const std::filesystem::path& at) {
            auto seed = eng::open_sqlite_store(at);
            seed->set_int("total_coins", 900);
            seed->set_int("Unlock_levels1", 0);
            return seed;
        };
        if (after_a_crash) {
            // As a killed process leaves it: the writes only in the -wal, the -shm beside it.
            const std::filesystem::path live = dir / "live" / "prefs.sqlite3";
            auto seed = seed_store(live);
            for (const char* suffix : {"", "-wal", "-shm"})
                std::filesystem::copy_file(live.string() + suffix, saved.string() + suffix);
        } else {
            seed_store(saved);
        }
        const std::filesystem::path filler = disk / "filler";
        const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const std::string block(4096, 'x');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        while (write(fd, block.data(), 1) > 0) {
        }
        expect(errno == ENOSPC, "the small disk did not fill");
        close(fd);

        eng::LogCapture log;
        world->set_store(eng::open_sqlite_store(saved));
        open_level(0);
        scene.controller->Level_complete();
        seconds(2.1);
        expect(scene.complete_panel->active_self(), "no complete panel");
        expect(scene.reward_text->text == "The reward could not be saved", "the panel says " + scene.reward_text->text);
        const std::string reason = store().unsaved_reason();
        expect(reason.rfind("Progress cannot be saved: the disk that holds " + disk.string() + " is full", 0) == 0,
               "the strip says: " + reason);
        bool logged = false;
        for (const auto& line : log.lines())
            logged = logged || (line.level == eng::LogLevel::warning && line.text.rfind(reason, 0) == 0);
        expect(logged, "the log does not say why: " + ::testing::PrintToString(log.texts()));
        scene.controller->Next();
        frames(1);
        expect(world->scene_name() == "MainMenu", "the game does not play on");
        world->set_store(eng::make_memory_store());

        std::filesystem::remove(filler);
        const Saved next_launch = read_saved(saved);
        expect(next_launch == Saved{900, 0}, "the next launch reads " + std::to_string(next_launch.coins) + " coins");
        std::cerr << failures.str();
        return failures.str().empty() ? 0 : 1;
    }

    test_support::ScratchDir dir;
    std::filesystem::path file = dir / "data" / "prefs.sqlite3";
    FaultVfs vfs;
};

TEST_F(LevelStoreFaults, EveryFailingWriteOrSyncOfThePaymentLeavesBeforeOrAfterAndIsLogged) {
    const Saved before{900, 0}, after{1200, 1};
    const Played clean = complete_level(FaultVfs::any, 0, false);
    ASSERT_FALSE(clean.warned);
    ASSERT_EQ(clean.reward, "+300 coins");
    ASSERT_EQ(clean.unsaved_reason, "");
    ASSERT_EQ(read_saved(file), after);
    const int writes = vfs.writes(), syncs = vfs.syncs();
    ASSERT_GT(writes, 0);
    ASSERT_GT(syncs, 0);
    for (auto [kind, count] : {std::pair{FaultVfs::write, writes}, std::pair{FaultVfs::sync, syncs}}) {
        for (int nth = 1; nth <= count; ++nth) {
            for (bool persist : {false, true}) {
                SCOPED_TRACE(::testing::Message() << (kind == FaultVfs::write ? "write " : "sync ") << nth << " of "
                                                  << count << (persist ? " and every later one" : " once"));
                const Played played = complete_level(kind, nth, persist);
                const Saved saved = read_saved(file);
                EXPECT_TRUE(saved == before || saved == after) << saved.coins << " coins, " << saved.unlocked;
                if (saved == before) {
                    EXPECT_TRUE(played.warned) << "the level's pay was lost without a word";
                    EXPECT_EQ(played.reward, "The reward could not be saved") << "the panel promised lost coins";
                    EXPECT_EQ(played.unsaved_reason.rfind("Progress cannot be saved: ", 0), 0u)
                        << "no warning strip: " << played.unsaved_reason;
                }
                if (played.reward == "+300 coins") {
                    EXPECT_EQ(saved, after) << "the panel promised coins the next launch does not find";
                }
            }
        }
    }
}

TEST_F(LevelStoreFaults, OnAFullDiskThePanelSaysTheRewardWasNotSavedAndTheStripSaysWhy) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small disk needs root";
    for (bool after_a_crash : {false, true}) {
        SCOPED_TRACE(after_a_crash ? "boot after a crash" : "boot after a clean quit");
        const pid_t child = fork();
        if (child == 0) std::_Exit(complete_level_on_a_full_disk(after_a_crash));
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "the child died: status " << status;
        if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "this machine lets no test mount a disk";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "see the failures above";
    }
}

}  // namespace
