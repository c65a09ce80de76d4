#include "engine/store/sqlite_store.hpp"

#include <cstdint>
#include <limits>
#include <system_error>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "engine/store/store_file_rescue.hpp"
#include "platform/log.hpp"

namespace eng {
namespace {

namespace fs = std::filesystem;

constexpr const char* table_name = "store_entries";

bool is_damage(int result_code) {
    const int primary = result_code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Resets a statement when the call that stepped it ends, so no read stays open and holds back
// the WAL checkpoint.
class ResetOnExit {
public:
    explicit ResetOnExit(sqlite3_stmt* statement) : statement_(statement) {}
    ~ResetOnExit() {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    ResetOnExit(const ResetOnExit&) = delete;
    ResetOnExit& operator=(const ResetOnExit&) = delete;

private:
    sqlite3_stmt* statement_;
};

// Runs one statement that returns no rows of interest; on failure sets `error`.
bool execute(sqlite3* db, const char* sql, SqliteStoreOpenError& error) {
    char* message = nullptr;
    const int code = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (code == SQLITE_OK) return true;
    error.file_is_bad = is_damage(code);
    error.reason = message ? message : sqlite3_errstr(code);
    sqlite3_free(message);
    return false;
}

bool fail(SqliteStoreOpenError& error, sqlite3* db, int code) {
    error.file_is_bad = is_damage(code);
    error.reason = sqlite3_errmsg(db);
    return false;
}

// The first line of quick_check is "ok" for a sound file; anything else names the damage.
bool passes_quick_check(sqlite3* db, SqliteStoreOpenError& error) {
    sqlite3_stmt* raw = nullptr;
    int code = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &raw, nullptr);
    if (code != SQLITE_OK) return fail(error, db, code);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> check(raw, sqlite3_finalize);
    code = sqlite3_step(raw);
    if (code != SQLITE_ROW) return fail(error, db, code);
    const auto* first = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
    const std::string verdict = first ? first : "";
    if (verdict == "ok") return true;
    // The check's report spans lines under a heading; the log wants it on one line.
    std::string report;
    std::size_t start = 0;
    while (start <= verdict.size()) {
        std::size_t stop = verdict.find('\n', start);
        if (stop == std::string::npos) stop = verdict.size();
        const std::string_view line = std::string_view(verdict).substr(start, stop - start);
        if (!line.empty() && !line.starts_with("***")) report += (report.empty() ? "" : "; ") + std::string(line);
        start = stop + 1;
    }
    error.file_is_bad = true;
    error.reason = fmt::format("integrity check failed: {}", report.empty() ? verdict : report);
    return false;
}

// A file that already holds tables must hold ours, with our columns; an empty database is a
// fresh store.
bool has_store_schema(sqlite3* db, SqliteStoreOpenError& error) {
    sqlite3_stmt* raw = nullptr;
    int code = sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name", -1, &raw,
                                  nullptr);
    if (code != SQLITE_OK) return fail(error, db, code);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> tables(raw, sqlite3_finalize);
    std::vector<std::string> names;
    while ((code = sqlite3_step(raw)) == SQLITE_ROW)
        names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)));
    if (code != SQLITE_DONE) return fail(error, db, code);
    if (names.empty()) return true;

    bool has_ours = false;
    for (const auto& name : names) has_ours = has_ours || name == table_name;
    if (!has_ours) {
        error.file_is_bad = true;
        error.reason = fmt::format("a database without a {} table (it holds {})", table_name, fmt::join(names, ", "));
        return false;
    }

    code = sqlite3_prepare_v2(db, "SELECT name, pk FROM pragma_table_info('store_entries') ORDER BY cid", -1, &raw,
                              nullptr);
    if (code != SQLITE_OK) return fail(error, db, code);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> columns(raw, sqlite3_finalize);
    std::vector<std::string> found;
    bool key_is_primary = false;
    while ((code = sqlite3_step(raw)) == SQLITE_ROW) {
        found.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)));
        if (found.back() == "key") key_is_primary = sqlite3_column_int(raw, 1) == 1;
    }
    if (code != SQLITE_DONE) return fail(error, db, code);
    if (found != std::vector<std::string>{"key", "value"} || !key_is_primary) {
        error.file_is_bad = true;
        error.reason = fmt::format("table {} has columns ({}), expected (key primary key, value)", table_name,
                                   fmt::join(found, ", "));
        return false;
    }
    return true;
}

std::string_view view_of_text(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    const int bytes = sqlite3_column_bytes(statement, column);
    return text ? std::string_view(text, static_cast<std::size_t>(bytes)) : std::string_view();
}

}  // namespace

std::unique_ptr<SqliteStore> SqliteStore::open(const fs::path& file, const SqliteStoreOptions& options,
                                               SqliteStoreOpenError& error) {
    sqlite3* db = nullptr;
    const int code = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (code != SQLITE_OK) {
        error.file_is_bad = is_damage(code);
        error.reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
        sqlite3_close(db);
        return nullptr;
    }
    // Owned from here on, so every early return closes the connection.
    std::unique_ptr<SqliteStore> store(new SqliteStore(file, db));
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, options.busy_timeout_ms);

    // Until the file has proved sound, closing must not delete a log beside it: that log may
    // hold the player's last writes and goes aside with a bad file.
    int keep_log = 1;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &keep_log);
    if (!passes_quick_check(db, error) || !has_store_schema(db, error)) return nullptr;
    keep_log = 0;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &keep_log);

    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode = WAL", -1, &raw, nullptr) != SQLITE_OK) {
        fail(error, db, sqlite3_errcode(db));
        return nullptr;
    }
    {
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> mode(raw, sqlite3_finalize);
        const int step = sqlite3_step(raw);
        if (step != SQLITE_ROW) {
            fail(error, db, step);
            return nullptr;
        }
        if (view_of_text(raw, 0) != "wal") {
            error.file_is_bad = false;
            error.reason = fmt::format("cannot switch to WAL journal (journal mode stays {})", view_of_text(raw, 0));
            return nullptr;
        }
    }
    const char* sync = options.sync == SqliteStoreOptions::Sync::full ? "PRAGMA synchronous = FULL"
                                                                      : "PRAGMA synchronous = NORMAL";
    if (!execute(db, sync, error)) return nullptr;
    // No declared type on value: SQLite then keeps each value as the integer or text it was given.
    if (!execute(db,
                 "CREATE TABLE IF NOT EXISTS store_entries ("
                 " key TEXT PRIMARY KEY NOT NULL,"
                 " value NOT NULL CHECK (typeof(value) IN ('integer', 'text'))"
                 ") WITHOUT ROWID",
                 error))
        return nullptr;
    if (!store->prepare_statements(error.reason)) {
        error.file_is_bad = false;
        return nullptr;
    }
    return store;
}

SqliteStore::SqliteStore(fs::path file, sqlite3* db) : file_(std::move(file)), db_(db) {}

SqliteStore::~SqliteStore() {
    if (group_depth_ > 0) {
        Log::warning(fmt::format("store {} closed inside a group of writes; the group was rolled back", file_.string()));
        roll_back_transaction();
    }
    select_value_.reset();
    upsert_.reset();
    select_all_.reset();
    begin_.reset();
    commit_.reset();
    rollback_.reset();
    sqlite3_close(db_);
}

bool SqliteStore::prepare_statements(std::string& reason) {
    const std::pair<Statement*, const char*> statements[] = {
        {&select_value_, "SELECT value FROM store_entries WHERE key = ?1"},
        {&upsert_,
         "INSERT INTO store_entries (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = excluded.value"},
        {&select_all_, "SELECT key, value FROM store_entries ORDER BY key"},
        {&begin_, "BEGIN IMMEDIATE"},
        {&commit_, "COMMIT"},
        {&rollback_, "ROLLBACK"},
    };
    for (const auto& [slot, sql] : statements) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) != SQLITE_OK) {
            reason = fmt::format("cannot prepare '{}': {}", sql, sqlite3_errmsg(db_));
            return false;
        }
        slot->reset(raw);
    }
    return true;
}

bool SqliteStore::find(std::string_view key) {
    sqlite3_bind_text(select_value_.get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    const int code = sqlite3_step(select_value_.get());
    if (code == SQLITE_ROW) {
        const int type = sqlite3_column_type(select_value_.get(), 0);
        if (type != SQLITE_INTEGER && type != SQLITE_TEXT)
            Log::warning(fmt::format("store {}: key '{}' holds neither an integer nor a string; reading the default",
                                     file_.string(), key));
        return true;
    }
    if (code != SQLITE_DONE)
        Log::error(fmt::format("store {}: cannot read key '{}': {}", file_.string(), key, sqlite3_errmsg(db_)));
    return false;
}

int SqliteStore::get_int(std::string_view key, int default_value) {
    ResetOnExit reset(select_value_.get());
    if (!find(key) || sqlite3_column_type(select_value_.get(), 0) != SQLITE_INTEGER) return default_value;
    const std::int64_t value = sqlite3_column_int64(select_value_.get(), 0);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        Log::warning(fmt::format("store {}: key '{}' holds {}, outside the 32-bit range; reading the default {}",
                                 file_.string(), key, value, default_value));
        return default_value;
    }
    return static_cast<int>(value);
}

std::string SqliteStore::get_string(std::string_view key, std::string_view default_value) {
    ResetOnExit reset(select_value_.get());
    if (!find(key) || sqlite3_column_type(select_value_.get(), 0) != SQLITE_TEXT) return std::string(default_value);
    return std::string(view_of_text(select_value_.get(), 0));
}

bool SqliteStore::has_key(std::string_view key) {
    ResetOnExit reset(select_value_.get());
    return find(key);
}

template <class Bind>
bool SqliteStore::write(std::string_view key, Bind bind_value) {
    if (group_depth_ > 0 && group_failed_) {
        Log::error(fmt::format("store {}: write of key '{}' refused: its group of writes already failed or was rolled back",
                               file_.string(), key));
        return false;
    }
    ResetOnExit reset(upsert_.get());
    sqlite3_bind_text(upsert_.get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    bind_value(upsert_.get());
    if (sqlite3_step(upsert_.get()) == SQLITE_DONE) return true;
    Log::error(fmt::format("store {}: cannot write key '{}': {}", file_.string(), key, sqlite3_errmsg(db_)));
    if (group_depth_ > 0) {
        // One lost write spoils the whole group: it lands entirely or not at all.
        roll_back_transaction();
        group_failed_ = true;
    }
    return false;
}

bool SqliteStore::set_int(std::string_view key, int value) {
    return write(key, [value](sqlite3_stmt* statement) { sqlite3_bind_int(statement, 2, value); });
}

bool SqliteStore::set_string(std::string_view key, std::string_view value) {
    return write(key, [value](sqlite3_stmt* statement) {
        sqlite3_bind_text(statement, 2, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    });
}

std::vector<StoreEntry> SqliteStore::entries() {
    std::vector<StoreEntry> result;
    sqlite3_stmt* statement = select_all_.get();
    ResetOnExit reset(statement);
    int code;
    while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
        std::string key(view_of_text(statement, 0));
        const int type = sqlite3_column_type(statement, 1);
        if (type == SQLITE_TEXT) {
            result.push_back({std::move(key), std::string(view_of_text(statement, 1))});
            continue;
        }
        if (type != SQLITE_INTEGER) {
            Log::warning(fmt::format("store {}: key '{}' holds neither an integer nor a string; left out",
                                     file_.string(), key));
            continue;
        }
        const std::int64_t value = sqlite3_column_int64(statement, 1);
        if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
            Log::warning(fmt::format("store {}: key '{}' holds {}, outside the 32-bit range; left out",
                                     file_.string(), key, value));
            continue;
        }
        result.push_back({std::move(key), static_cast<int>(value)});
    }
    if (code != SQLITE_DONE)
        Log::error(fmt::format("store {}: cannot list keys: {}", file_.string(), sqlite3_errmsg(db_)));
    return result;
}

bool SqliteStore::run(sqlite3_stmt* statement) {
    ResetOnExit reset(statement);
    return sqlite3_step(statement) == SQLITE_DONE;
}

void SqliteStore::roll_back_transaction() {
    if (sqlite3_get_autocommit(db_)) return;  // SQLite already undid it after an I/O failure
    if (!run(rollback_.get()))
        Log::error(fmt::format("store {}: cannot roll back a group of writes: {}", file_.string(), sqlite3_errmsg(db_)));
}

void SqliteStore::begin_group() {
    if (group_depth_++ > 0) return;
    group_failed_ = false;
    if (!run(begin_.get())) {
        Log::error(fmt::format("store {}: cannot start a group of writes: {}", file_.string(), sqlite3_errmsg(db_)));
        group_failed_ = true;
    }
}

bool SqliteStore::commit_group() {
    if (group_depth_ == 0) {
        Log::error(fmt::format("store {}: commit_group without a matching begin_group", file_.string()));
        return false;
    }
    if (--group_depth_ > 0) return !group_failed_;
    if (group_failed_) {
        group_failed_ = false;
        return false;
    }
    if (run(commit_.get())) return true;
    Log::error(fmt::format("store {}: cannot commit a group of writes: {}", file_.string(), sqlite3_errmsg(db_)));
    roll_back_transaction();
    return false;
}

void SqliteStore::rollback_group() {
    if (group_depth_ == 0) {
        Log::error(fmt::format("store {}: rollback_group without a matching begin_group", file_.string()));
        return;
    }
    // Any level rolls the whole group back at once; the outer levels then refuse writes until
    // they close, so the group can never land half of its writes.
    if (!group_failed_) {
        roll_back_transaction();
        group_failed_ = true;
    }
    if (--group_depth_ == 0) group_failed_ = false;
}

std::unique_ptr<Store> open_sqlite_store(const fs::path& file, const SqliteStoreOptions& options) {
    const std::string memory_only = "keeping progress in memory only for this run";
    std::error_code folder_error;
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), folder_error);
    if (folder_error) {
        Log::error(fmt::format("store {} cannot be opened (cannot create folder {}: {}); {}", file.string(),
                               file.parent_path().string(), folder_error.message(), memory_only));
        return make_memory_store();
    }

    SqliteStoreOpenError error;
    if (auto store = SqliteStore::open(file, options, error)) return store;
    if (!error.file_is_bad) {
        Log::error(fmt::format("store {} cannot be opened ({}); {}", file.string(), error.reason, memory_only));
        return make_memory_store();
    }

    std::string move_error;
    const auto aside = move_store_aside(file, move_error);
    if (!aside) {
        Log::error(fmt::format("store {} is unreadable ({}) and cannot be moved aside ({}); {}", file.string(),
                               error.reason, move_error, memory_only));
        return make_memory_store();
    }
    Log::warning(fmt::format("store {} is unreadable ({}); moved aside to {}; starting a fresh store", file.string(),
                             error.reason, aside->string()));

    SqliteStoreOpenError fresh_error;
    if (auto store = SqliteStore::open(file, options, fresh_error)) return store;
    Log::error(fmt::format("fresh store {} cannot be opened ({}); {}", file.string(), fresh_error.reason, memory_only));
    return make_memory_store();
}

std::unique_ptr<Store> open_sqlite_store(const fs::path& file) { return open_sqlite_store(file, SqliteStoreOptions{}); }

}  // namespace eng
