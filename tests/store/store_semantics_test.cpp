// What every store promises, run against the memory store and the SQLite file store alike.
#include <climits>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/store/sqlite_store.hpp"
#include "platform/log.hpp"
#include "platform/store.hpp"
#include "store/store_test_support.hpp"

namespace {

using eng::Store;
using eng::StoreEntry;
using store_test::ScratchDir;

// Each test runs once per kind of store, against one set of expectations for both. The fixture
// opens a fresh store before a test, and tests write through it, call reopen() and read again,
// which for the file store proves that values reached the disk and for the memory store changes
// nothing. Groups are checked from a table of scripts, each run on a store of its own and judged
// by its answers, its final entries and whether an error was logged.
enum class Kind { memory, sqlite };

// GoogleTest finds this by argument type and uses it to show the parameter in its messages in
// place of raw bytes.
void PrintTo(Kind kind, std::ostream* out) { *out << (kind == Kind::memory ? "memory store" : "SQLite store"); }

class StoreSemantics : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override { store_ = open(); }

    std::unique_ptr<Store> open() {
        if (GetParam() == Kind::memory) return eng::make_memory_store();
        return eng::open_sqlite_store(dir_ / "data" / file_name_);
    }

    // The file store starts again from its file; the memory store has nothing to reopen.
    void reopen() {
        if (GetParam() == Kind::memory) return;
        // Closed before the new one opens; assigning open() directly would have two stores on the
        // same file for a moment.
        store_.reset();
        store_ = open();
    }

    // Fetch it anew after reopen(): a reference kept from before would point to a destroyed file
    // store.
    Store& store() { return *store_; }

    ScratchDir dir_;
    std::string file_name_ = "store.db";
    eng::LogCapture log_;
    // Declared last so that it is destroyed first, while its folder and the log capture still
    // exist. The capture is also in place before SetUp() opens the store, so messages from opening
    // are seen.
    std::unique_ptr<Store> store_;
};

TEST_P(StoreSemantics, MissingKeysReadAsTheCallersDefaultOrZeroAndEmpty) {
    EXPECT_EQ(store().get_int("total_coins"), 0);
    EXPECT_EQ(store().get_int("total_coins", 20), 20);
    EXPECT_EQ(store().get_string("agecheck"), "");
    EXPECT_EQ(store().get_string("agecheck", "none"), "none");
    EXPECT_FALSE(store().has_key("total_coins"));
    EXPECT_TRUE(store().entries().empty());
    // Neither opening a new store nor asking for unknown keys may log a line.
    EXPECT_TRUE(log_.lines().empty());
}

TEST_P(StoreSemantics, AKeyOfTheOtherTypeReadsAsTheDefaultBothWays) {
    ASSERT_TRUE(store().set_int("count", 7));
    ASSERT_TRUE(store().set_string("name", "seven"));
    reopen();

    // No conversion takes place: the stored 7 does not read as "7", and the refused read leaves
    // the value untouched, as the last two checks show.
    EXPECT_EQ(store().get_string("count"), "");
    EXPECT_EQ(store().get_string("count", "fallback"), "fallback");
    EXPECT_EQ(store().get_int("name"), 0);
    EXPECT_EQ(store().get_int("name", -3), -3);
    EXPECT_TRUE(store().has_key("count"));
    EXPECT_TRUE(store().has_key("name"));
    EXPECT_EQ(store().get_int("count"), 7);
    EXPECT_EQ(store().get_string("name"), "seven");
}

TEST_P(StoreSemantics, AWriteOfTheOtherTypeReplacesTheValueAndItsType) {
    ASSERT_TRUE(store().set_string("k", "text"));
    ASSERT_TRUE(store().set_int("k", 3));
    reopen();
    EXPECT_EQ(store().get_int("k"), 3);
    // The old text must be gone, not hidden behind the number; a store keeping one value per type
    // would still return it.
    EXPECT_EQ(store().get_string("k", "gone"), "gone");
    ASSERT_TRUE(store().set_string("k", "back"));
    EXPECT_EQ(store().get_int("k", -1), -1);
    // One key, one entry, even after its type has changed twice.
    EXPECT_EQ(store().entries(), (std::vector<StoreEntry>{{"k", std::string("back")}}));
}

TEST_P(StoreSemantics, IntegersRoundTripAcrossTheWhole32BitRange) {
    const int values[] = {INT_MIN, INT_MIN + 1, -1, 0, 1, 300, INT_MAX - 1, INT_MAX};
    for (int value : values) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(store().set_int("v", value));
        reopen();
        // The default is a number that is not in the list, so a lost value cannot pass for a
        // stored one, as it could with 0.
        EXPECT_EQ(store().get_int("v", 12345), value);
    }
}

TEST_P(StoreSemantics, OddKeysAndValuesAreKeptByteForByte) {
    // The key with a zero byte is built with its length, 3 + 1 + 6 = 10; from a plain literal it
    // would end at "nul".
    const std::string keys[] = {
        "",
        "unlock_car0",
        "it's",
        "say \"hi\"",
        "'; DROP TABLE store_entries; --",
        "100%_done?",
        "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9a\x97",  // accents, euro sign, a car emoji
        std::string("nul\0inside", 10),
        std::string(1000, 'x'),
    };
    // Each value contains its own key, so values get the same odd bytes and two keys mixed up
    // would show.
    for (const auto& key : keys) ASSERT_TRUE(store().set_string(key, "v:" + key)) << key;
    reopen();
    for (const auto& key : keys) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(store().has_key(key));
        EXPECT_EQ(store().get_string(key), "v:" + key);
    }
    // This key would exist if the one with the zero byte had been cut off there.
    EXPECT_FALSE(store().has_key("nul"));
    EXPECT_FALSE(store().has_key("Unlock_car0")) << "keys are case-sensitive";
    // Equal counts mean that no two keys were merged and none was added.
    EXPECT_EQ(store().entries().size(), std::size(keys));
}

TEST_P(StoreSemantics, EntriesListEveryKeyOnceSortedByItsBytes) {
    // Six writes leave five entries, since the second write to "b" replaces the first. By bytes
    // "B" (0x42) comes before "a" (0x61), and 0xc3 comes last only if bytes compare as unsigned.
    ASSERT_TRUE(store().set_int("b", 2));
    ASSERT_TRUE(store().set_string("a", "one"));
    ASSERT_TRUE(store().set_int("B", 20));
    ASSERT_TRUE(store().set_int("\xc3\xa9", 5));  // above every ASCII byte
    ASSERT_TRUE(store().set_int("b", 3));
    ASSERT_TRUE(store().set_int("a1", 1));
    reopen();
    const std::vector<StoreEntry> expected{
        {"B", 20}, {"a", std::string("one")}, {"a1", 1}, {"b", 3}, {"\xc3\xa9", 5}};
    EXPECT_EQ(store().entries(), expected);
}

// One table of group scripts: each runs its writes and checks what every call answers, then the
// final contents (after a reopen for the file store) must be exactly `after`.
struct GroupCase {
    const char* name;
    std::function<void(Store&)> script;
    // In key order, as entries() returns them, and including "existing", which is written before
    // each script.
    std::vector<StoreEntry> after;
    // Checked both ways: an expected error must appear, and an unexpected one fails the case.
    // Warnings do not count.
    bool logs_an_error;
};

const GroupCase group_cases[] = {
    {"commit lands every write",
     [](Store& s) {
         s.begin_group();
         EXPECT_TRUE(s.set_int("total_coins", 300));
         EXPECT_TRUE(s.set_int("Unlock_levels1", 1));
         EXPECT_EQ(s.get_int("total_coins"), 300) << "a group reads its own writes";
         EXPECT_TRUE(s.commit_group());
     },
     {{"Unlock_levels1", 1}, {"existing", 1}, {"total_coins", 300}},
     false},
    {"rollback drops new keys and undoes overwrites",
     [](Store& s) {
         // Covers both kinds of undo: the overwritten key returns to 1, and the new key disappears
         // altogether.
         s.begin_group();
         EXPECT_TRUE(s.set_int("existing", 99));
         EXPECT_TRUE(s.set_string("fresh", "x"));
         s.rollback_group();
         EXPECT_EQ(s.get_int("existing"), 1);
         EXPECT_FALSE(s.has_key("fresh"));
     },
     {{"existing", 1}},
     false},
    {"nested commits write once, at the outermost",
     [](Store& s) {
         s.begin_group();
         EXPECT_TRUE(s.set_int("a", 1));
         s.begin_group();
         EXPECT_TRUE(s.set_int("b", 2));
         EXPECT_TRUE(s.commit_group());
         EXPECT_TRUE(s.set_int("c", 3));
         EXPECT_TRUE(s.commit_group());
     },
     {{"a", 1}, {"b", 2}, {"c", 3}, {"existing", 1}},
     false},
    {"an outer rollback also drops a committed inner group",
     [](Store& s) {
         // The inner commit answers true, but its write still hangs on the outer group: "existing"
         // goes from 1 to 2 and back to 1.
         s.begin_group();
         EXPECT_TRUE(s.set_int("a", 1));
         s.begin_group();
         EXPECT_TRUE(s.set_int("existing", 2));
         EXPECT_TRUE(s.commit_group());
         s.rollback_group();
     },
     {{"existing", 1}},
     false},
    {"an inner rollback rolls back the whole group and the rest of it is refused",
     [](Store& s) {
         // The inner rollback drops "a" at once but leaves the outer group open, so "c" is refused
         // too. The failing commit_group() is still needed, because it closes that group and lets
         // "after" be written.
         s.begin_group();
         EXPECT_TRUE(s.set_int("a", 1));
         s.begin_group();
         EXPECT_TRUE(s.set_int("b", 2));
         s.rollback_group();
         EXPECT_FALSE(s.has_key("a"));
         EXPECT_FALSE(s.set_int("c", 3));
         EXPECT_FALSE(s.commit_group());
         EXPECT_TRUE(s.set_int("after", 4)) << "writes work again once the group has closed";
     },
     {{"after", 4}, {"existing", 1}},
     true},
    {"a scoped group rolls back unless committed",
     [](Store& s) {
         {
             // The inner scope ends this group without a commit, before the next group starts;
             // otherwise the second would be nested in it.
             eng::StoreGroup group(s);
             EXPECT_TRUE(s.set_int("dropped", 1));
         }
         eng::StoreGroup group(s);
         EXPECT_TRUE(s.set_int("kept", 2));
         EXPECT_TRUE(group.commit());
     },
     {{"existing", 1}, {"kept", 2}},
     false},
    {"commit and rollback without a group are errors that change nothing",
     [](Store& s) {
         // The stray calls must not upset the count of open groups: a plain write and a complete
         // group afterwards both land as usual.
         EXPECT_FALSE(s.commit_group());
         s.rollback_group();
         EXPECT_TRUE(s.set_int("later", 5));
         s.begin_group();
         EXPECT_TRUE(s.set_int("grouped", 6));
         EXPECT_TRUE(s.commit_group());
     },
     {{"existing", 1}, {"grouped", 6}, {"later", 5}},
     true},
};

TEST_P(StoreSemantics, GroupsLandAllTheirWritesOrNone) {
    int index = 0;
    for (const auto& c : group_cases) {
        SCOPED_TRACE(c.name);
        store_.reset();
        // A file name per case, as all cases share one folder and would otherwise find the entries
        // of the case before.
        file_name_ = "group-" + std::to_string(index++) + ".db";
        store_ = open();
        // A capture per case keeps one script's errors from counting for the next. It lives past
        // reopen(), so errors from closing and opening again count as well.
        eng::LogCapture log;
        ASSERT_TRUE(store().set_int("existing", 1));
        c.script(store());
        reopen();
        EXPECT_EQ(store().entries(), c.after);
        bool has_error = false;
        for (const auto& line : log.lines()) has_error = has_error || line.level == eng::LogLevel::error;
        EXPECT_EQ(has_error, c.logs_an_error);
    }
}

// Test names allow only letters, digits and underscores, so the suffix is spelled out here; the
// text from PrintTo contains spaces.
INSTANTIATE_TEST_SUITE_P(Stores, StoreSemantics, ::testing::Values(Kind::memory, Kind::sqlite),
                         [](const auto& param_info) { return param_info.param == Kind::memory ? "Memory" : "Sqlite"; });

}  // namespace
