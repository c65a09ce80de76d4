// The store under failing I/O: for every open, write and sync that booting the store, making a
// change and closing it again asks of the disk, that one (or that one and all after it) fails.
// The game must go on, say so when the change did not last, and the file must hold the state
// before the change or the state after it, never a mix, never lose what came before.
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

void write_entries(const fs::path& file, const Entries& entries) {
    fs::remove_all(file.parent_path());
    auto store = eng::open_sqlite_store(file, quick);
    eng::StoreGroup group(*store);
    for (const auto& e : entries) {
        if (const int* i = std::get_if<int>(&e.value))
            store->set_int(e.key, *i);
        else
            store->set_string(e.key, std::get<std::string>(e.value));
    }
    ASSERT_TRUE(group.commit());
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
    bool says_unsaved = false; // the store told the player nothing lasts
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
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        write_entries(file, change.before);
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
                    write_entries(file, change.before);
                    vfs.arm(kind, nth, persist);
                    const Outcome got = play(file, change, vfs);
                    ++faults_injected;

                    EXPECT_TRUE(got.on_disk == change.before || got.on_disk == change.after) << describe(got.on_disk);
                    if (got.says_unsaved) {
                        // No file could be opened at all: the run plays from memory, and says so.
                        EXPECT_TRUE(got.warned);
                    } else {
                        EXPECT_TRUE(got.seen_in_run == change.before || got.seen_in_run == change.after)
                            << describe(got.seen_in_run);
                        if (got.kept) {
                            EXPECT_EQ(got.on_disk, change.after) << "reported kept, lost at the next boot";
                        }
                    }
                    if (!got.kept) {
                        EXPECT_TRUE(got.warned) << "a refused change without a word";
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

}  // namespace
