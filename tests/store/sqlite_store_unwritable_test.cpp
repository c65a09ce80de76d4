// A store that cannot be written still shows what was saved, says why nothing more can be, and
// refuses writes out loud; a write-ahead log that SQLite would silently drop is kept aside.
#include <sys/stat.h>
#include <unistd.h>
#include <grp.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <iostream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/store/sqlite_store.hpp"
#include "platform/log.hpp"
#include "store/store_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using store_test::files_starting_with;
using store_test::read_bytes;
using store_test::ScratchDir;
using store_test::write_bytes;

// Known values are saved into a real store, its permissions or its write-ahead log are then
// spoiled, and the store is opened again to see what it shows, refuses and logs. The permission
// tests prepare the files in the parent process and run their checks in a child that gives up
// root, whose exit code carries the verdict; the parent then restores the modes and compares the
// bytes on disk. The log tests need no child: they plant a bad log beside a closed store, or copy
// a good log from a store still open. Seeding and byte snapshots must come before the modes are
// changed.
void save_progress(const fs::path& file) {
    auto store = eng::open_sqlite_store(file);
    store->set_int("total_coins", 600);
    store->set_int("Unlock_levels1", 3);
    store->set_string("agecheck", "G");
}

// A store as a killed process leaves it: the last writes only in the log beside the file.
void save_progress_then_crash(const fs::path& file) {
    // The store runs in a folder of its own because its files must be copied while it is open; the
    // copies at `file` then have no connection attached to them.
    const fs::path live = file.parent_path() / "live" / file.filename();
    auto store = eng::open_sqlite_store(live);
    store->set_int("total_coins", 600);
    store->set_int("Unlock_levels1", 3);
    store->set_string("agecheck", "G");
    // The copy must happen before `store` goes out of scope: when the last connection closes,
    // SQLite moves the log into the main file and deletes it, and the copy would look like a clean
    // quit. The empty suffix stands for the main file itself.
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::copy_file(live.string() + suffix, file.string() + suffix, fs::copy_options::overwrite_existing);
}

// The checks run in a child process that, when the tests run as root, gives up root: file
// permissions bind everyone else, so that is the only way to meet a read-only folder for real.
class ChildChecks {
public:
    // A failed check is only noted, so a single run of the child reports all that went wrong and
    // not just the first mismatch.
    void expect(bool ok, const std::string& what) {
        if (!ok) failures_ << what << "\n";
    }
    // The exit code is the child's whole answer: 0 when nothing was noted, 1 otherwise, with the
    // notes on stderr. _Exit runs no destructors, so a store that should be closed under test has
    // to be closed before this call.
    [[noreturn]] void finish() {
        std::cerr << failures_.str();
        std::_Exit(failures_.str().empty() ? 0 : 1);
    }

private:
    std::ostringstream failures_;
};

void become_an_ordinary_user() {
    // Without root the permission bits already apply, and there is nothing to give up.
    if (geteuid() != 0) return;
    const gid_t nobody_group = 65534;
    const uid_t nobody = 65534;
    // The user id must go last: once it has changed, the process no longer has the right to change
    // its groups. Exit code 3 keeps a failed setup apart from failed checks, which exit with 1.
    if (setgroups(0, nullptr) != 0 || setgid(nobody_group) != 0 || setuid(nobody) != 0) {
        std::cerr << "cannot give up root\n";
        std::_Exit(3);
    }
}

// One way of making a store unwritable. `make` runs while everything is still writable, and the
// two modes are applied afterwards.
struct UnwritableCase {
    const char* name;
    void (*make)(const fs::path& file);
    mode_t folder_mode;
    // Applied to every file in the folder, so after a crash the log and its index become read-only
    // along with the main file.
    mode_t file_mode;
    // Compared as the text right after "Progress cannot be saved: ", so it may stop before the
    // path that follows.
    const char* plain;  // the reason as the player reads it
};

// When both the folder and the file are read-only, the folder is the reason given; the file is
// named only when its folder can be written. In the crash case the values can be shown only if the
// log is read too.
const UnwritableCase unwritable_cases[] = {
    {"read-only folder", save_progress, 0555, 0666, "the game has no permission to write in "},
    {"read-only file", save_progress, 0777, 0444, "the save file "},
    {"read-only folder and file", save_progress, 0555, 0444, "the game has no permission to write in "},
    {"read-only folder after a crash", save_progress_then_crash, 0555, 0444, "the game has no permission to write in "},
};

TEST(SqliteStoreUnwritable, OpensReadOnlyShowsSavedProgressAndRefusesWritesOutLoud) {
    for (const auto& c : unwritable_cases) {
        SCOPED_TRACE(c.name);
        ScratchDir scratch;
        const fs::path dir = scratch / "data";
        fs::create_directories(dir);
        const fs::path file = dir / "prefs.sqlite3";
        c.make(file);
        // The live folder has to go before the two loops below, which treat each entry as a plain
        // file. For the cases that never made one this does nothing.
        fs::remove_all(scratch / "data" / "live");
        // Contents by file name, taken before the modes change, to be compared once the child is
        // done.
        std::map<std::string, std::string> before;
        for (const auto& entry : fs::directory_iterator(dir))
            before[entry.path().filename().string()] = read_bytes(entry.path());
        for (const auto& entry : fs::directory_iterator(dir)) chmod(entry.path().c_str(), c.file_mode);
        chmod(dir.c_str(), c.folder_mode);
        // The child may no longer own the scratch folder, so it needs search permission here to
        // reach the data folder at all.
        chmod(scratch.path().c_str(), 0755);

        // The block runs in a child process, so giving up root there leaves the parent able to go
        // on to the next case. The inner scope closes the store before finish() ends the process.
        // Four writes are refused, two alone and two in a group, yet the log grows only from one
        // line to two: the warning is given once per store, not per write.
        EXPECT_EXIT(
            {
                become_an_ordinary_user();
                ChildChecks check;
                eng::LogCapture log;
                {
                    auto store = eng::open_sqlite_store(file);
                    check.expect(dynamic_cast<eng::SqliteStore*>(store.get()) != nullptr, "not the file store");
                    check.expect(store->get_int("total_coins") == 600, "saved coins do not show");
                    check.expect(store->get_int("Unlock_levels1") == 3, "saved unlock does not show");
                    check.expect(store->get_string("agecheck") == "G", "saved string does not show");
                    const std::string reason = store->unsaved_reason();
                    check.expect(reason.rfind(std::string("Progress cannot be saved: ") + c.plain, 0) == 0,
                                 "reason: " + reason);
                    check.expect(reason.ends_with("Saved progress is shown, but nothing from this run will be kept."),
                                 "reason: " + reason);
                    check.expect(log.lines().size() == 1 && log.lines()[0].level == eng::LogLevel::warning &&
                                     log.lines()[0].text.rfind(reason, 0) == 0,
                                 "open log: " + ::testing::PrintToString(log.texts()));

                    check.expect(!store->set_int("total_coins", 900), "a write claimed success");
                    check.expect(!store->set_string("agecheck", "PG"), "a write claimed success");
                    eng::StoreGroup purchase(*store);
                    store->set_int("total_coins", 100);
                    store->set_int("unlock_car2", 1);
                    check.expect(!purchase.commit(), "a group claimed success");
                    check.expect(store->get_int("total_coins") == 600 && !store->has_key("unlock_car2"),
                                 "a refused write shows");
                    check.expect(log.lines().size() == 2 &&
                                     log.lines()[1].text.rfind(reason + " (store ", 0) == 0,
                                     "write warnings (once): " + ::testing::PrintToString(log.texts()));
                }
                check.finish();
            },
            ::testing::ExitedWithCode(0), "");

        // Deleting files needs write permission on their folder, so it comes back before the
        // scratch folder is cleared.
        chmod(dir.c_str(), 0755);
        // A reader may leave an index beside the file; what was saved stays byte for byte.
        for (const auto& [name, bytes] : before) EXPECT_EQ(read_bytes(dir / name), bytes) << name << " changed";
    }
}

// Nothing readable at all: the game plays on from nothing, and says so.
TEST(SqliteStoreUnwritable, AFileThatCannotEvenBeReadGivesAMemoryStoreThatSaysSo) {
    ScratchDir scratch;
    const fs::path dir = scratch / "data";
    fs::create_directories(dir);
    const fs::path file = dir / "prefs.sqlite3";
    save_progress(file);
    // Read now, because mode 0000 shuts out even the owner when the tests do not run as root.
    const std::string bytes = read_bytes(file);
    chmod(file.c_str(), 0000);
    chmod(dir.c_str(), 0555);
    chmod(scratch.path().c_str(), 0755);
    // Here the fallback must accept writes, unlike the read-only store above, and the log line is
    // an error and not a warning. The store is reset by hand because finish() runs no destructors;
    // a write made on closing would otherwise never happen and the byte comparison below could not
    // catch it.
    EXPECT_EXIT(
        {
            become_an_ordinary_user();
            ChildChecks check;
            eng::LogCapture log;
            auto store = eng::open_sqlite_store(file);
            check.expect(dynamic_cast<eng::SqliteStore*>(store.get()) == nullptr, "a file store opened");
            check.expect(store->unsaved_reason().rfind("Progress cannot be saved: the game has no permission", 0) == 0,
                         "reason: " + store->unsaved_reason());
            check.expect(log.lines().size() == 1 && log.lines()[0].level == eng::LogLevel::error,
                         "log: " + ::testing::PrintToString(log.texts()));
            store->set_int("total_coins", 5);
            check.expect(store->get_int("total_coins") == 5, "the run's progress is not kept in memory");
            store.reset();
            check.finish();
        },
        ::testing::ExitedWithCode(0), "");
    chmod(dir.c_str(), 0755);
    // The parent needs read permission again before it can compare the bytes.
    chmod(file.c_str(), 0644);
    EXPECT_EQ(read_bytes(file), bytes) << "the memory store never lands on the file";
}

// A log header as SQLite writes it (magic with the little-endian checksum bit, format, page
// size, sequence, salts), with its checksum computed or spoiled.
std::string log_header(std::uint32_t version, std::uint32_t page_size, bool spoil_checksum) {
    // Eight words make the 32-byte header. The last two are the checksum: they start at zero and
    // are filled in below from the first six.
    std::uint32_t words[8] = {0x377f0682, version, page_size, 0, 0x12345678, 0x9abcdef0, 0, 0};
    // The low bit of the magic asks for the checksum over the header's bytes read as
    // little-endian words, while every field is stored big-endian.
    auto as_little_endian = [](std::uint32_t w) { return __builtin_bswap32(w); };
    // Unsigned on purpose: the sums are meant to wrap at 32 bits.
    std::uint32_t s1 = 0, s2 = 0;
    // The order inside a step matters, since s2 takes in the s1 just updated. For format 3007000
    // the first step gives s1 = 0x82067f37 and s2 = 0x18e22d00 + 0x82067f37 = 0x9ae8ac37.
    for (int i = 0; i < 6; i += 2) {
        s1 += as_little_endian(words[i]) + s2;
        s2 += as_little_endian(words[i + 1]) + s1;
    }
    // Off by one in the first sum only, so the checksum is the header's single fault and no
    // earlier check can reject it.
    words[6] = s1 + (spoil_checksum ? 1 : 0);
    words[7] = s2;
    // High byte first: a page size of 4096 (0x1000) becomes the bytes 00 00 10 00.
    std::string bytes;
    for (std::uint32_t w : words)
        for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((w >> shift) & 0xff);
    return bytes;
}

std::string noise(std::size_t n) {
    std::string bytes(n, '\0');
    // A fixed seed makes each run use the same bytes. It must not be zero, because shifting and
    // xoring zero yields zero forever.
    std::uint32_t x = 2463534242u;
    for (auto& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<char>(x);
    }
    return bytes;
}

struct BadLogCase {
    const char* name;
    std::string bytes;
    // The words expected right after the log's path in the warning.
    const char* problem;
};

TEST(SqliteStoreBadLog, AGarbageLogBesideASoundStoreIsKeptAsideWithAWarning) {
    // Each header is valid up to the field under test, so the intended check is the one that
    // answers. The noise after a header has the size of one frame, 24 bytes of frame header plus a
    // page: 4120 = 24 + 4096, and 1024 = 24 + 1000.
    const BadLogCase cases[] = {
        {"a few bytes of text", "old log", "is 7 bytes long, shorter than a log header"},
        {"a page of noise", noise(4096), "does not start with a log header"},
        {"an unknown format", log_header(3007001, 4096, false) + noise(4120), "has log format 3007001"},
        {"an impossible page size", log_header(3007000, 1000, false) + noise(1024), "gives a page size of 1000"},
        {"a spoiled header checksum", log_header(3007000, 4096, true) + noise(4120),
         "has a log header whose checksum does not match"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const fs::path file = dir / "store.db";
        save_progress(file);
        // If a log were still here, the planted one would overwrite real writes and the case would
        // prove something else.
        ASSERT_FALSE(fs::exists(dir / "store.db-wal")) << "a cleanly closed store leaves no log";
        write_bytes(dir / "store.db-wal", c.bytes);

        eng::LogCapture log;
        auto store = eng::open_sqlite_store(file);
        const auto aside = files_starting_with(dir.path(), "store.db.corrupt-");
        // Exactly one: had the sound main file been moved as well, it would match the same prefix
        // and be counted.
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(aside[0].string().ends_with("-wal")) << aside[0];
        EXPECT_EQ(read_bytes(aside[0]), c.bytes) << "the log is kept as it was";
        ASSERT_EQ(log.lines().size(), 1u) << ::testing::PrintToString(log.texts());
        EXPECT_EQ(log.lines()[0].level, eng::LogLevel::warning);
        const std::string text = log.lines()[0].text;
        // A position of 0 means the message starts with this text; anything after it is left open.
        EXPECT_EQ(text.rfind("store " + file.string() + " has an unreadable write-ahead log (" + file.string() +
                                 "-wal " + c.problem + "); moved aside to " + aside[0].string() +
                                 "; the store opens without it",
                             0),
                  0u)
            << text;

        EXPECT_EQ(store->get_int("total_coins"), 600) << "the sound store keeps its progress";
        EXPECT_TRUE(store->set_int("total_coins", 900));
        // Closed first, so the next line reads 900 from the file and not beside a store still in
        // use.
        store.reset();
        EXPECT_EQ(eng::open_sqlite_store(file)->get_int("total_coins"), 900);
        EXPECT_EQ(read_bytes(aside[0]), c.bytes) << "and the kept log is never written";
    }
}

// The log a killed process leaves holds the player's last writes: it is replayed, not kept aside.
TEST(SqliteStoreBadLog, ALogLeftByAKilledProcessIsReplayedQuietly) {
    ScratchDir dir;
    fs::create_directories(dir / "live");
    const fs::path file = dir / "store.db";
    save_progress_then_crash(file);
    // The header alone takes 32 bytes. A longer log shows that the crash copy really holds frames
    // to replay; otherwise the values could all come from the main file.
    ASSERT_GT(fs::file_size(dir / "store.db-wal"), 32u);
    eng::LogCapture log;
    auto store = eng::open_sqlite_store(file);
    EXPECT_TRUE(log.lines().empty()) << ::testing::PrintToString(log.texts());
    EXPECT_TRUE(files_starting_with(dir.path(), "store.db.corrupt-").empty());
    EXPECT_EQ(store->get_int("total_coins"), 600);
    EXPECT_EQ(store->get_string("agecheck"), "G");
    EXPECT_TRUE(store->unsaved_reason().empty());
}

}  // namespace
