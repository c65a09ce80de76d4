// The store under failing I/O: for every open, write and sync that booting the store, making a
// change and closing it again asks of the disk, that one (or that one and all after it) fails.
// The game must go on, say so when the change did not last (in the log and in the reason the
// window paints), and the file must hold the state before the change or the state after it, never
// a mix, never lose what came before. The store boots from a file closed cleanly, or from one a
// killed process left with its -wal and -shm beside it.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/store/sqlite_store.hpp"
#include "platform/log.hpp"
#include "store/fault_vfs.hpp"
#include "store/store_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using store_test::FaultVfs;
using store_test::files_starting_with;
using store_test::ScratchDir;
using Entries = std::vector<eng::StoreEntry>;

struct StoreChange {
    const char* name;
    Entries before;
    std::function<bool(eng::Store&)> apply;  // true when the store reports the change as kept
    Entries after;
};

// What the level controller writes when a completed level's panel shows.
bool pay_for_a_level(eng::Store& store) {
    eng::StoreGroup payment(store);
    store.set_int("total_coins", store.get_int("total_coins") + 300);
    store.set_int("Unlock_levels1", store.get_int("Unlock_levels1") + 1);
    return payment.commit();
}

// A coin-shop purchase: the balance, the owned flag and the selection land together.
bool buy_a_car(eng::Store& store) {
    eng::StoreGroup purchase(store);
    store.set_int("total_coins", store.get_int("total_coins") - 400);
    store.set_int("unlock_car3", 1);
    store.set_int("Selected_Car", 3);
    return purchase.commit();
}

const Entries progress = {
    {"Selected_Car", 1}, {"Selected_level", 2}, {"Unlock_levels1", 2}, {"agecheck", std::string("G")},
    {"environmentselectvalue", 0}, {"total_coins", 900}, {"unlock_car0", 1}, {"unlock_car1", 1},
};

Entries with(Entries entries, const std::vector<eng::StoreEntry>& changes) {
    for (const auto& change : changes) {
        bool found = false;
        for (auto& entry : entries)
            if (entry.key == change.key) {
                entry.value = change.value;
                found = true;
            }
        if (!found) entries.push_back(change);
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    return entries;
}

const StoreChange changes[] = {
    {"a level completion", progress, pay_for_a_level, with(progress, {{"total_coins", 1200}, {"Unlock_levels1", 3}})},
    {"a purchase", progress, buy_a_car,
     with(progress, {{"total_coins", 500}, {"unlock_car3", 1}, {"Selected_Car", 3}})},
    {"a menu choice", progress, [](eng::Store& store) { return store.set_int("Selected_level", 0); },
     with(progress, {{"Selected_level", 0}})},
};

// Setting up and reading back need no fsync of their own: only the run under faults does.
const eng::SqliteStoreOptions quick{eng::SqliteStoreOptions::Sync::normal};

void put_entries(eng::Store& store, const Entries& entries) {
    eng::StoreGroup group(store);
    for (const auto& e : entries) {
        if (const int* i = std::get_if<int>(&e.value))
            store.set_int(e.key, *i);
        else
            store.set_string(e.key, std::get<std::string>(e.value));
    }
    ASSERT_TRUE(group.commit());
}

enum class Boot { after_a_clean_quit, after_a_crash };

// The saved game as the last run left it: closed, or killed with the entries only in the -wal.
void write_entries(const fs::path& file, const Entries& entries, Boot boot) {
    fs::remove_all(file.parent_path());
    if (boot == Boot::after_a_clean_quit) {
        put_entries(*eng::open_sqlite_store(file, quick), entries);
        return;
    }
    const fs::path live = file.parent_path().parent_path() / "live" / file.filename();
    fs::remove_all(live.parent_path());
    fs::create_directories(file.parent_path());
    {
        auto store = eng::open_sqlite_store(live, quick);
        put_entries(*store, entries);
        for (const char* suffix : {"", "-wal", "-shm"})
            fs::copy_file(live.string() + suffix, file.string() + suffix, fs::copy_options::overwrite_existing);
    }
    fs::remove_all(live.parent_path());
    ASSERT_TRUE(fs::exists(file.string() + "-wal") && fs::exists(file.string() + "-shm"));
}

std::string describe(const Entries& entries) {
    std::string out;
    for (const auto& e : entries) {
        out += e.key + "=";
        out += std::holds_alternative<int>(e.value) ? std::to_string(std::get<int>(e.value)) : std::get<std::string>(e.value);
        out += " ";
    }
    return out;
}

struct Outcome {
    bool kept = false;         // what the change reported
    bool from_file = false;    // the run read the file (not the memory stand-in)
    bool says_unsaved = false; // the store tells the player, after the change, that it did not last
    Entries seen_in_run;       // what the game reads right after the change
    Entries on_disk;           // what the next boot reads
    bool warned = false;
    int opens = 0, writes = 0, syncs = 0;  // asked of the disk by the boot, the change and the quit
};

// One boot of the store, the change, and the quit, as the game does them.
Outcome play(const fs::path& file, const StoreChange& change, FaultVfs& vfs) {
    Outcome outcome;
    eng::LogCapture log;
    {
        auto store = eng::open_sqlite_store(file);
        outcome.from_file = dynamic_cast<eng::SqliteStore*>(store.get()) != nullptr;
        outcome.kept = change.apply(*store);
        outcome.seen_in_run = store->entries();
        outcome.says_unsaved = !store->unsaved_reason().empty();
    }
    for (const auto& line : log.lines()) outcome.warned = outcome.warned || line.level != eng::LogLevel::info;
    outcome.opens = vfs.opens();
    outcome.writes = vfs.writes();
    outcome.syncs = vfs.syncs();
    vfs.disarm();
    outcome.on_disk = eng::open_sqlite_store(file, quick)->entries();
    return outcome;
}

TEST(StoreIoFaults, EveryFailedOpenWriteOrSyncLeavesTheStateBeforeOrAfterAndIsNeverSilent) {
    ScratchDir scratch;
    const fs::path file = scratch / "data" / "prefs.sqlite3";
    FaultVfs vfs;
    int faults_injected = 0;
    for (const Boot boot : {Boot::after_a_clean_quit, Boot::after_a_crash})
    for (const auto& change : changes) {
        SCOPED_TRACE(boot == Boot::after_a_crash ? "boot after a crash" : "boot after a clean quit");
        SCOPED_TRACE(change.name);
        write_entries(file, change.before, boot);
        vfs.arm(FaultVfs::any, 0, false);  // count only
        const Outcome clean = play(file, change, vfs);
        ASSERT_TRUE(clean.kept);
        ASSERT_EQ(clean.on_disk, change.after) << describe(clean.on_disk);
        const std::pair<FaultVfs::Kind, int> budget[] = {
            {FaultVfs::open, clean.opens}, {FaultVfs::write, clean.writes}, {FaultVfs::sync, clean.syncs}};
        ASSERT_GT(clean.writes, 0);
        ASSERT_GT(clean.syncs, 0);
        std::printf("%s: %d opens, %d writes, %d syncs\n", change.name, clean.opens, clean.writes, clean.syncs);

        for (const auto& [kind, count] : budget) {
            for (int nth = 1; nth <= count; ++nth) {
                for (bool persist : {false, true}) {
                    SCOPED_TRACE(::testing::Message() << (kind == FaultVfs::open ? "open" : kind == FaultVfs::write ? "write" : "sync")
                                                      << " " << nth << " of " << count
                                                      << (persist ? ", and every later one" : ", once"));
                    write_entries(file, change.before, boot);
                    vfs.arm(kind, nth, persist);
                    const Outcome got = play(file, change, vfs);
                    ++faults_injected;

                    EXPECT_TRUE(got.on_disk == change.before || got.on_disk == change.after) << describe(got.on_disk);
                    if (!got.from_file) {
                        // No file could be opened at all: the run plays from memory, and says so.
                        EXPECT_TRUE(got.warned);
                        EXPECT_TRUE(got.says_unsaved);
                    } else {
                        EXPECT_TRUE(got.seen_in_run == change.before || got.seen_in_run == change.after)
                            << describe(got.seen_in_run);
                        if (got.kept) {
                            EXPECT_EQ(got.on_disk, change.after) << "reported kept, lost at the next boot";
                        }
                    }
                    if (!got.kept) {
                        EXPECT_TRUE(got.warned) << "a refused change without a word";
                        EXPECT_TRUE(got.says_unsaved) << "a refused change, and the window shows no warning";
                    }
                    if (got.on_disk == change.before) {
                        EXPECT_TRUE(got.warned) << "progress lost without a word";
                    }
                    EXPECT_TRUE(files_starting_with(file.parent_path(), "prefs.sqlite3.corrupt-").empty())
                        << "a failing disk is no reason to put the player's store aside";
                }
            }
        }
    }
    RecordProperty("faults_injected", faults_injected);
    std::printf("faults injected: %d\n", faults_injected);
}

// A disk that starts failing while the game runs: the first refused write names the reason the
// window paints, once in the log, and the reason stays when later writes land again, since the
// refused change is still lost.
TEST(StoreIoFaults, AWriteRefusedMidRunSaysWhyOnceAndKeepsSayingIt) {
    ScratchDir scratch;
    const fs::path file = scratch / "data" / "prefs.sqlite3";
    FaultVfs vfs;
    auto store = eng::open_sqlite_store(file, quick);
    ASSERT_TRUE(store->set_int("total_coins", 900));
    ASSERT_EQ(store->unsaved_reason(), "");

    eng::LogCapture log;
    vfs.arm(FaultVfs::write, 1, true);
    EXPECT_FALSE(store->set_int("total_coins", 1200));
    const std::string reason = store->unsaved_reason();
    EXPECT_EQ(reason.rfind("Progress cannot be saved: the save file " + file.string() + " cannot be written. ", 0), 0u)
        << reason;
    EXPECT_FALSE(buy_a_car(*store)) << "a group on the failing disk";
    EXPECT_EQ(store->unsaved_reason(), reason);
    int warnings = 0;
    for (const auto& line : log.lines())
        if (line.level == eng::LogLevel::warning && line.text.rfind(reason, 0) == 0) ++warnings;
    EXPECT_EQ(warnings, 1) << ::testing::PrintToString(log.texts());

    vfs.disarm();
    EXPECT_TRUE(store->set_int("Selected_level", 1));
    EXPECT_EQ(store->unsaved_reason(), reason) << "the refused change is still lost";
    EXPECT_EQ(store->get_int("total_coins"), 900);
    store.reset();
}

}  // namespace
