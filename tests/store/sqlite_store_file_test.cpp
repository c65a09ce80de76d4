// The file store on its own: what survives a reopen or a killed process, and how writes fail.
#include <csignal>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/store/sqlite_store.hpp"
#include "platform/log.hpp"
#include "store/store_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using store_test::RawDb;
using store_test::ScratchDir;

// Runs `work` in a child process that is killed with SIGKILL right after it, while the store that
// `work` returns is still open, so no destructor, close or checkpoint of the store ever runs.
template <class Work>
void run_then_kill(Work work) {
    // The child must open the store inside the work itself, since an SQLite connection may not be
    // carried across a fork.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // Holding the returned store in a variable keeps it open up to the kill. Dropping the
        // result would close it first.
        auto open_store = work();
        raise(SIGKILL);
        _exit(3);  // never reached: a surviving child shows up as a normal exit below
    }
    int status = 0;
    // Waiting also makes sure that the child is gone, and its file locks with it, before the
    // caller opens the file.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The signal number means something only if the child was ended by a signal, hence the order.
    // A normal exit or a crash by another signal fails here.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
}

TEST(SqliteStoreFile, OpensItsFolderAndKeepsOneFileInWalMode) {
    ScratchDir dir;
    const fs::path file = dir / "nested" / "deeper" / "store.db";
    {
        // Neither folder exists yet, so opening has to create both. The inner scope closes the
        // store before the file is examined.
        auto store = eng::open_sqlite_store(file);
        ASSERT_TRUE(store->set_int("Selected_Car", 2));
    }
    ASSERT_TRUE(fs::is_regular_file(file));
    RawDb raw(file);
    // WAL mode is recorded in the database file itself, so a separate connection sees it too.
    EXPECT_EQ(raw.text("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(raw.text("SELECT value FROM store_entries WHERE key = 'Selected_Car'"), "2");
}

TEST(SqliteStoreFile, AWriteSurvivesAProcessKilledRightAfterIt) {
    ScratchDir dir;
    const fs::path file = dir / "store.db";
    run_then_kill([&] {
        auto store = eng::open_sqlite_store(file);
        // These writes are outside any group, so each one must already be on record when its call
        // returns.
        store->set_int("total_coins", 300);
        store->set_string("agecheck", "13+");
        return store;
    });
    // The unclosed connection leaves its log behind: the values come back from it.
    EXPECT_TRUE(fs::exists(fs::path(file.string() + "-wal")));
    // Capturing starts after the kill, and the empty log shows that reading back a leftover WAL is
    // not reported as damage.
    eng::LogCapture log;
    auto store = eng::open_sqlite_store(file);
    EXPECT_EQ(store->get_int("total_coins"), 300);
    EXPECT_EQ(store->get_string("agecheck"), "13+");
    EXPECT_TRUE(log.lines().empty());
}

TEST(SqliteStoreFile, AKilledProcessLeavesAGroupWhollyInOrWhollyOut) {
    struct Case {
        const char* name;
        bool commit_before_kill;
        int expected_coins;
        bool expected_unlock;
    };
    const Case cases[] = {
        {"killed before commit", false, 100, false},
        {"killed after commit", true, 400, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const fs::path file = dir / "store.db";
        // The temporary store closes at the end of this statement, so 100 is committed and no
        // connection is open when the process forks.
        eng::open_sqlite_store(file)->set_int("total_coins", 100);
        run_then_kill([&] {
            auto store = eng::open_sqlite_store(file);
            store->begin_group();
            store->set_int("total_coins", 400);
            store->set_int("Unlock_levels1", 1);
            // Without the commit both writes are lost with the child, leaving 100 and no unlock.
            // With it both are kept, giving 400 and the unlock. Any mix of the two would be a torn
            // group.
            if (c.commit_before_kill) store->commit_group();
            return store;
        });
        auto store = eng::open_sqlite_store(file);
        EXPECT_EQ(store->get_int("total_coins"), c.expected_coins);
        EXPECT_EQ(store->has_key("Unlock_levels1"), c.expected_unlock);
    }
}

TEST(SqliteStoreFile, TwoStoresOnOneFileSeeEachOthersWrites) {
    ScratchDir dir;
    auto first = eng::open_sqlite_store(dir / "store.db");
    auto second = eng::open_sqlite_store(dir / "store.db");
    ASSERT_TRUE(first->set_int("a", 1));
    EXPECT_EQ(second->get_int("a"), 1);
    second->begin_group();
    ASSERT_TRUE(second->set_int("a", 2));
    // The first store reads the last committed value without waiting for the open group, as WAL
    // mode allows.
    EXPECT_EQ(first->get_int("a"), 1) << "a group stays invisible until it commits";
    ASSERT_TRUE(second->commit_group());
    // The first store wrote 1 itself and has just read it, so getting 2 shows that it does not
    // answer from a remembered value.
    EXPECT_EQ(first->get_int("a"), 2);
}

// Another connection holding the write lock (a second copy of the game, a tool) makes writes
// fail: each failure is logged with its key and reported, and nothing is left half done.
TEST(SqliteStoreFile, WritesBlockedByAnotherLockFailWithTheKeyLogged) {
    ScratchDir dir;
    const fs::path file = dir / "store.db";
    eng::SqliteStoreOptions options;
    options.busy_timeout_ms = 0;
    auto store = eng::open_sqlite_store(file, options);
    ASSERT_TRUE(store->set_int("total_coins", 10));

    RawDb other(file);
    other.exec("BEGIN IMMEDIATE");
    {
        eng::LogCapture log;
        EXPECT_FALSE(store->set_int("total_coins", 20));
        EXPECT_FALSE(store->set_string("agecheck", "x"));
        // Each refused key is named; the first refusal also says, once, why nothing may last.
        ASSERT_EQ(log.lines().size(), 3u) << ::testing::PrintToString(log.texts());
        EXPECT_EQ(log.lines()[0].level, eng::LogLevel::error);
        EXPECT_TRUE(log.lines()[0].text.find("'total_coins'") != std::string::npos) << log.lines()[0].text;
        EXPECT_EQ(log.lines()[1].level, eng::LogLevel::warning);
        EXPECT_EQ(log.lines()[1].text.rfind(store->unsaved_reason(), 0), 0u) << log.lines()[1].text;
        EXPECT_TRUE(log.lines()[2].text.find("'agecheck'") != std::string::npos) << log.lines()[2].text;
        EXPECT_EQ(store->unsaved_reason().rfind("Progress cannot be saved: another program holds the save file ", 0), 0u)
            << store->unsaved_reason();
    }
    {
        eng::LogCapture log;
        store->begin_group();
        EXPECT_FALSE(store->set_int("Selected_Car", 1));
        EXPECT_FALSE(store->commit_group());
        EXPECT_FALSE(log.lines().empty());
    }
    EXPECT_EQ(store->get_int("total_coins"), 10) << "reads still work while another holds the write lock";
    other.exec("ROLLBACK");

    EXPECT_TRUE(store->set_int("total_coins", 30));
    store->begin_group();
    EXPECT_TRUE(store->set_int("Selected_Car", 1));
    EXPECT_TRUE(store->commit_group());
    store.reset();
    auto reopened = eng::open_sqlite_store(file);
    EXPECT_EQ(reopened->get_int("total_coins"), 30);
    EXPECT_EQ(reopened->get_int("Selected_Car"), 1);
    EXPECT_FALSE(reopened->has_key("agecheck"));
}

// Values that our writes never make but an edited or older file may hold.
TEST(SqliteStoreFile, StoredValuesOfNoUsableTypeReadAsTheDefaultWithAWarningNamingTheKey) {
    ScratchDir dir;
    const fs::path file = dir / "store.db";
    {
        RawDb raw(file);
        // The table is made by hand before the store opens it. The value column has no type, so
        // SQLite keeps the real number and the blob as they are instead of converting them.
        raw.exec("CREATE TABLE store_entries (key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID");
        // The first number is 2 to the power of 32, which would become 0 if cut to 32 bits. The
        // second is one below the smallest 32-bit integer and would wrap to 2147483647.
        raw.exec("INSERT INTO store_entries VALUES ('big', 4294967296), ('small', -2147483649),"
                 " ('real', 2.5), ('blob', x'00ff'), ('fine', 7)");
    }
    struct Case {
        const char* key;
        const char* warning;
    };
    const Case cases[] = {
        {"big", "key 'big' holds 4294967296, outside the 32-bit range"},
        {"small", "key 'small' holds -2147483649, outside the 32-bit range"},
        {"real", "key 'real' holds neither an integer nor a string"},
        {"blob", "key 'blob' holds neither an integer nor a string"},
    };
    auto store = eng::open_sqlite_store(file);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        eng::LogCapture log;
        // The default of 42 differs from what a cut or rounded value would give, so such a value
        // cannot pass for it.
        EXPECT_EQ(store->get_int(c.key, 42), 42);
        EXPECT_TRUE(log.contains(c.warning)) << ::testing::PrintToString(log.texts());
        EXPECT_EQ(log.lines().at(0).level, eng::LogLevel::warning);
    }
    eng::LogCapture log;
    // Listing leaves out the four unusable rows, with one log line for each, and still returns the
    // good one.
    EXPECT_EQ(store->entries(), (std::vector<eng::StoreEntry>{{"fine", 7}}));
    EXPECT_EQ(log.lines().size(), 4u);
    EXPECT_TRUE(store->set_int("big", 5)) << "a bad value is simply replaced by the next write";
    EXPECT_EQ(store->get_int("big"), 5);
}

}  // namespace
