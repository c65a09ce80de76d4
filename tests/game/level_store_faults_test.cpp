// A level completed while the disk fails under the store: whichever write or sync of the payment
// fails, the result panel still shows, the buttons still lead on, the failure is logged, and the
// next boot reads the coins and unlock from before the level or from after it.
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

    // Boots the saved game, plays level 0 to its complete panel with the given faults armed,
    // leaves for the menu and quits. Returns whether anything was logged above info.
    bool complete_level(unsigned kinds, int nth, bool persist) {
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
        scene.controller->Next();
        frames(1);
        EXPECT_EQ(world->scene_name(), "MainMenu") << "the game plays on";
        world->set_store(eng::make_memory_store());
        vfs.disarm();
        bool warned = false;
        for (const auto& line : log.lines()) warned = warned || line.level != eng::LogLevel::info;
        return warned;
    }

    test_support::ScratchDir dir;
    std::filesystem::path file = dir / "data" / "prefs.sqlite3";
    FaultVfs vfs;
};

TEST_F(LevelStoreFaults, EveryFailingWriteOrSyncOfThePaymentLeavesBeforeOrAfterAndIsLogged) {
    const Saved before{900, 0}, after{1200, 1};
    ASSERT_FALSE(complete_level(FaultVfs::any, 0, false));
    ASSERT_EQ(read_saved(file), after);
    const int writes = vfs.writes(), syncs = vfs.syncs();
    ASSERT_GT(writes, 0);
    ASSERT_GT(syncs, 0);
    for (auto [kind, count] : {std::pair{FaultVfs::write, writes}, std::pair{FaultVfs::sync, syncs}}) {
        for (int nth = 1; nth <= count; ++nth) {
            for (bool persist : {false, true}) {
                SCOPED_TRACE(::testing::Message() << (kind == FaultVfs::write ? "write " : "sync ") << nth << " of "
                                                  << count << (persist ? " and every later one" : " once"));
                const bool warned = complete_level(kind, nth, persist);
                const Saved saved = read_saved(file);
                EXPECT_TRUE(saved == before || saved == after) << saved.coins << " coins, " << saved.unlocked;
                if (saved == before) {
                    EXPECT_TRUE(warned) << "the level's pay was lost without a word";
                }
            }
        }
    }
}

}  // namespace
