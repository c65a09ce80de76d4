// A store file that cannot be read is kept aside and a fresh store takes its place; when no file
// store can be had at all the game still boots on a memory store.
#include <cctype>
#include <functional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "engine/store/sqlite_store.hpp"
#include "engine/store/store_file_rescue.hpp"
#include "platform/log.hpp"
#include "store/store_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using store_test::files_starting_with;
using store_test::RawDb;
using store_test::read_bytes;
using store_test::ScratchDir;
using store_test::write_bytes;

// A real store of many keys, so that its file spans many pages.
void write_full_store(const fs::path& file) {
    // One group turns the 3000 writes into a single transaction. The store closes at the end of
    // the function, which brings the log into the main file before a caller reads its bytes.
    auto store = eng::open_sqlite_store(file);
    store->begin_group();
    // The values alone come to 120,000 bytes, well past the 40,000 that the overwriting case
    // needs. The letter changes with i, so key 27 holds forty times the letter b.
    for (int i = 0; i < 3000; ++i) store->set_string("key" + std::to_string(i), std::string(40, 'a' + i % 26));
    store->commit_group();
}

// The length of 16 is given because the zero at the end belongs to the header, and a plain C
// string would stop before it.
std::string sqlite_header_then(std::string rest) { return std::string("SQLite format 3\0", 16) + rest; }

// Here make writes the bad file at the given path, and reason is looked for inside the warning, so
// it need not be the whole text.
struct BadFileCase {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* reason;  // part of the reason the warning gives
};

const BadFileCase bad_file_cases[] = {
    {"text that is no database",
     [](const fs::path& file) { write_bytes(file, std::string(2000, 'x') + "\nnot a database\n"); },
     "file is not a database"},
    {"a database header followed by noise",
     [](const fs::path& file) { write_bytes(file, sqlite_header_then(std::string(8192, '\x5a'))); },
     "file is not a database"},
    {"a database of some other program",
     [](const fs::path& file) {
         // This is a sound SQLite file, so it can be told apart only by its tables. The connection
         // closes when the function returns, before the test reads the bytes.
         RawDb raw(file);
         raw.exec("CREATE TABLE scores (name TEXT, points INTEGER); INSERT INTO scores VALUES ('a', 1)");
     },
     "a database without a store_entries table (it holds scores)"},
    {"our table with other columns",
     [](const fs::path& file) {
         RawDb raw(file);
         raw.exec("CREATE TABLE store_entries (name TEXT, amount INTEGER, note TEXT)");
     },
     "table store_entries has columns (name, amount, note)"},
    {"our columns without the key as primary key",
     [](const fs::path& file) {
         // The column names are right here, and only the missing primary key makes the table
         // unusable.
         RawDb raw(file);
         raw.exec("CREATE TABLE store_entries (key TEXT, value)");
     },
     "table store_entries has columns (key, value), expected (key primary key, value)"},
    {"pages overwritten in the middle",
     [](const fs::path& file) {
         write_full_store(file);
         std::string bytes = read_bytes(file);
         // The loop below writes up to byte 20191, so this keeps it inside the file.
         ASSERT_GT(bytes.size(), 40000u);
         // The first 8192 bytes stay, so the file still opens as a database and the damage shows
         // up in the integrity check. The noise comes from a formula and is the same on each run;
         // the first byte, at 8192, gets 243.
         for (std::size_t i = 8192; i < 8192 + 12000; ++i) bytes[i] = static_cast<char>(i * 7919 % 251);
         write_bytes(file, bytes);
     },
     "integrity check failed: Page"},
    // SQLite takes a file shorter than its header for an empty one and writes a fresh store over it.
    {"a single byte", [](const fs::path& file) { write_bytes(file, "x"); }, "only 1 byte long, too short for a store"},
    {"a single zero byte", [](const fs::path& file) { write_bytes(file, std::string(1, '\0')); },
     "only 1 byte long, too short for a store"},
    {"the start of a header only", [](const fs::path& file) { write_bytes(file, sqlite_header_then(std::string(83, '\0'))); },
     "only 99 bytes long, too short for a store"},
    {"cut short",
     [](const fs::path& file) {
         write_full_store(file);
         const std::string bytes = read_bytes(file);
         // The header survives the cut and still describes the full database, so it promises pages
         // that the file no longer has.
         write_bytes(file, bytes.substr(0, bytes.size() / 3));
     },
     "database disk image is malformed"},
};

TEST(SqliteStoreRecovery, AnUnreadableFileIsKeptAsideWithAWarningAndAFreshStoreStarts) {
    for (const auto& c : bad_file_cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const fs::path file = dir / "store.db";
        c.make(file);
        // The bytes are read before the store opens the file, to compare them later with the copy
        // set aside.
        const std::string original = read_bytes(file);

        eng::LogCapture log;
        auto store = eng::open_sqlite_store(file);

        auto aside = files_starting_with(dir.path(), "store.db.corrupt-");
        // Opening a bad file may leave companion files that move along with it, so they are taken
        // out before counting the databases set aside.
        std::erase_if(aside, [](const fs::path& p) {
            return p.string().ends_with("-wal") || p.string().ends_with("-shm");
        });
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(read_bytes(aside[0]), original) << "the bad file is kept as it was";
        const auto lines = log.lines();
        // One problem gives one line, so the fresh store must start without a message of its own.
        ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(log.texts());
        const auto& line = lines[0];
        EXPECT_EQ(line.level, eng::LogLevel::warning);
        // The beginning and end of the message are pinned exactly. The reason between them is
        // checked by part, since SQLite's details can follow it.
        const std::string start = "store " + file.string() + " is unreadable (";
        const std::string end = "); moved aside to " + aside[0].string() + "; starting a fresh store";
        // Searching backwards from position 0 can match only there, so this asks whether the text
        // starts with these words.
        EXPECT_EQ(line.text.rfind(start, 0), 0u) << line.text;
        EXPECT_TRUE(line.text.size() > end.size() && line.text.ends_with(end)) << line.text;
        EXPECT_NE(line.text.find(c.reason), std::string::npos) << line.text;

        EXPECT_TRUE(store->entries().empty());
        EXPECT_TRUE(store->set_int("total_coins", 300));
        // The store is closed before the file is opened again. A memory store would lose the 300
        // at this point, so reading it back proves that a file is behind it.
        store.reset();
        EXPECT_EQ(eng::open_sqlite_store(file)->get_int("total_coins"), 300) << "the fresh store is a file store";
    }
}

TEST(SqliteStoreRecovery, TheLogsBesideABadFileMoveAsideWithIt) {
    ScratchDir dir;
    const fs::path file = dir / "store.db";
    write_bytes(file, "garbage");
    write_bytes(dir / "store.db-wal", "old log");
    write_bytes(dir / "store.db-shm", "old index");

    eng::LogCapture log;
    auto store = eng::open_sqlite_store(file);
    // The write goes to the fresh store while the old log is already out of the way, so the two
    // cannot be mixed.
    ASSERT_TRUE(store->set_int("a", 1));
    ASSERT_EQ(log.lines().size(), 1u) << ::testing::PrintToString(log.texts());
    const auto aside = files_starting_with(dir.path(), "store.db.corrupt-");
    ASSERT_EQ(aside.size(), 3u);
    // The positions follow the order of the names: the bare name first, then the one ending in
    // -shm, then -wal.
    EXPECT_EQ(read_bytes(aside[0]), "garbage");
    EXPECT_EQ(aside[1], aside[0].string() + "-shm") << "the index is rebuilt by SQLite, but goes along too";
    EXPECT_EQ(aside[2], aside[0].string() + "-wal");
    // The old log keeps its bytes, so whatever it held stays together with the file it belonged
    // to.
    EXPECT_EQ(read_bytes(aside[2]), "old log");
}

TEST(SqliteStoreRecovery, AnEmptyFileIsAFreshStoreNotADamagedOne) {
    ScratchDir dir;
    const fs::path file = dir / "store.db";
    // SQLite itself treats a file of no bytes as a new database, and nothing in it could be lost.
    // A file of one byte counts as damaged in the table above.
    write_bytes(file, "");
    eng::LogCapture log;
    auto store = eng::open_sqlite_store(file);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(files_starting_with(dir.path(), "store.db.corrupt-").empty());
    EXPECT_TRUE(store->set_int("a", 1));
    EXPECT_EQ(store->get_int("a"), 1);
}

TEST(SqliteStoreRecovery, RepeatedDamageNeverOverwritesAFileKeptAside) {
    ScratchDir dir;
    const fs::path file = dir / "store.db";
    for (int round = 0; round < 3; ++round) {
        // Each round first opens and closes a good store, so the damage hits a working file and
        // not the remains of the last round.
        eng::open_sqlite_store(file).reset();
        write_bytes(file, "garbage " + std::to_string(round));
        // The rounds can fall within the same second and so get the same timestamp, in which case
        // the names must differ by their number.
        eng::open_sqlite_store(file);
    }
    const auto aside = files_starting_with(dir.path(), "store.db.corrupt-");
    ASSERT_EQ(aside.size(), 3u);
    // Names need not say which round they came from, so the contents are compared as a set. Three
    // files with three different texts mean that none was overwritten.
    std::set<std::string> contents;
    for (const auto& path : aside) contents.insert(read_bytes(path));
    EXPECT_EQ(contents, (std::set<std::string>{"garbage 0", "garbage 1", "garbage 2"}));
}

TEST(SqliteStoreRecovery, AsideNamesCountUpPastEveryTakenName) {
    struct Case {
        const char* name;
        std::vector<std::string> existing;
        std::string expected;
    };
    const std::string stamp = "20250102T030405Z";
    const std::string base = "store.db.corrupt-" + stamp;
    // A name counts as taken if the file or one of its logs exists, and the lowest free number
    // wins. With the base, -1 and -2-shm present the answer is -3, and with the base and -2 it is
    // -1.
    const Case cases[] = {
        {"free name", {}, base},
        {"name taken", {base}, base + "-1"},
        {"only a log of that name left", {base + "-wal"}, base + "-1"},
        {"several taken", {base, base + "-1", base + "-2-shm"}, base + "-3"},
        {"a gap is reused", {base, base + "-2"}, base + "-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        for (const auto& name : c.existing) write_bytes(dir / name, "kept");
        // The stamp is passed in, so the expected name is fixed and does not depend on the clock.
        EXPECT_EQ(eng::corrupt_aside_path(dir / "store.db", stamp), dir / c.expected);
    }
}

TEST(SqliteStoreRecovery, TimestampsAreCompactUtc) {
    const std::string stamp = eng::utc_timestamp_now();
    // Eight digits of date, a T, six digits of time and a Z make 16, as in 20250102T030405Z. The
    // length is asserted first because the lines below index into the text.
    ASSERT_EQ(stamp.size(), 16u) << stamp;
    EXPECT_EQ(stamp[8], 'T');
    EXPECT_EQ(stamp[15], 'Z');
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14}) EXPECT_TRUE(std::isdigit(stamp[i])) << stamp;
}

// Surroundings that no fresh file can fix: the game boots on a memory store, says so, and
// touches nothing on disk.
TEST(SqliteStoreRecovery, WhenNoFileStoreCanBeOpenedAMemoryStoreStandsIn) {
    struct Case {
        const char* name;
        std::function<fs::path(const ScratchDir&)> make;  // returns the store path to open
        const char* plain;                                // why, in the player's words
    };
    const Case cases[] = {
        {"the folder is a file",
         [](const ScratchDir& dir) {
             // A regular file takes the place of the parent folder, so no store file can be
             // created below it.
             write_bytes(dir / "data", "a file where the folder should be");
             return dir / "data" / "store.db";
         },
         "a file stands where the save folder"},
        {"the store path is a folder",
         [](const ScratchDir& dir) {
             // The folder is given something inside, so moving or clearing it would show in the
             // listing.
             fs::create_directories(dir / "store.db" / "inside");
             return dir / "store.db";
         },
         "a folder stands where the save file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const fs::path file = c.make(dir);
        std::vector<fs::path> before;
        // The listing is taken before the store opens and compared at the end, so a file that was
        // added, moved or removed is noticed.
        for (const auto& entry : fs::recursive_directory_iterator(dir.path())) before.push_back(entry.path());

        eng::LogCapture log;
        auto store = eng::open_sqlite_store(file);
        ASSERT_TRUE(store);
        // The pointer is known to be set, so a null cast means that the store is of another type
        // than the file store.
        EXPECT_EQ(dynamic_cast<eng::SqliteStore*>(store.get()), nullptr);
        ASSERT_EQ(log.lines().size(), 1u) << ::testing::PrintToString(log.texts());
        EXPECT_EQ(log.lines()[0].level, eng::LogLevel::error);
        const std::string text = log.lines()[0].text;
        // The player's words come first and the technical reason follows in brackets, so the
        // beginning can be shown without the rest.
        EXPECT_EQ(text.rfind(std::string("Progress cannot be saved: ") + c.plain, 0), 0u) << text;
        EXPECT_NE(text.find("(store " + file.string() + " cannot be opened: "), std::string::npos) << text;
        EXPECT_TRUE(text.ends_with("; keeping progress in memory only for this run)")) << text;
        EXPECT_EQ(text.rfind(store->unsaved_reason(), 0), 0u) << "the window shows the same words";

        EXPECT_TRUE(store->set_int("total_coins", 300));
        EXPECT_EQ(store->get_int("total_coins"), 300);
        std::vector<fs::path> after;
        // The second listing follows a write, so it also shows that the memory store puts nothing
        // on disk.
        for (const auto& entry : fs::recursive_directory_iterator(dir.path())) after.push_back(entry.path());
        EXPECT_EQ(after, before);
    }
}

}  // namespace
