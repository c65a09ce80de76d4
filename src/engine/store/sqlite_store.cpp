/*
 * Keeps integers and strings by key in one SQLite table, and does its utmost to hand the game a
 * usable store. open_sqlite_store first tries to open for writing; a damaged file is moved aside
 * and replaced by a fresh one, a sound but unwritable one is opened read-only, and memory is the
 * last resort. The file_is_bad flag of SqliteStoreOpenError steers that choice, so each failing
 * step must set it rightly. An open store reuses a few prepared statements, reset after each call.
 * Nested groups share one transaction, one depth counter and one failed flag.
 */
#include "engine/store/sqlite_store.hpp"

#include <unistd.h>

#include <cerrno>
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
// A database file holds at least this header; SQLite takes a shorter non-empty file for an empty
// one and would write a fresh store over it.
constexpr std::uintmax_t database_header_bytes = 100;

// Extended result codes keep the primary code in the low byte: SQLITE_CORRUPT_VTAB is 267, and 267
// & 0xff is 11, SQLITE_CORRUPT. Only these two primary codes condemn a file. A busy, full or
// unreadable disk must not, since a condemned file is moved out of the way.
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
        // Keys and strings are bound as SQLITE_STATIC, so SQLite holds bare pointers into the
        // caller's memory. Clearing them here means the statement, which outlives the call, keeps
        // none of them.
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
    // sqlite3_exec may fail without a message, as when memory runs out; the general text for the
    // code then serves. The message is copied into the error before it is freed below.
    error.reason = message ? message : sqlite3_errstr(code);
    error.code = code;
    error.system_errno = sqlite3_system_errno(db);
    sqlite3_free(message);
    return false;
}

// Returns false in every case, so a check can end with `return fail(...)`. The text comes from the
// connection's latest error, so call it before any other use of `db`.
bool fail(SqliteStoreOpenError& error, sqlite3* db, int code) {
    error.file_is_bad = is_damage(code);
    error.reason = sqlite3_errmsg(db);
    error.code = code;
    error.system_errno = sqlite3_system_errno(db);
    return false;
}

// A non-empty file shorter than a database header is no store, whatever SQLite makes of it.
bool long_enough_for_a_store(const fs::path& file, SqliteStoreOpenError& error) {
    std::error_code not_a_file;
    const std::uintmax_t size = fs::is_regular_file(file, not_a_file) ? fs::file_size(file, not_a_file) : 0;
    // A missing, empty or irregular file passes, which leaves SQLite to create it or to say why it
    // cannot. A file of 40 bytes is refused here; one of 100 goes on to the checks made after
    // opening.
    if (not_a_file || size == 0 || size >= database_header_bytes) return true;
    error.file_is_bad = true;
    error.reason = fmt::format("only {} byte{} long, too short for a store", size, size == 1 ? "" : "s");
    return false;
}

// SQLite's URI form of a path, so a name with '?' or '#' stays one name.
std::string file_uri(const fs::path& file, const char* query) {
    std::string uri = "file:";
    for (char c : file.string()) {
        // '%' is escaped as well, or a name that holds "%41" would be read back as "A". For
        // example "a?b.db" becomes "file:a%3Fb.db", followed by the query.
        if (c == '%' || c == '?' || c == '#')
            uri += fmt::format("%{:02X}", static_cast<unsigned char>(c));
        else
            uri += c;
    }
    return uri + query;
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
    // Copied at once, because SQLite's text lives only until the statement is stepped, reset or
    // finalized.
    const std::string verdict = first ? first : "";
    if (verdict == "ok") return true;
    // The check's report spans lines under a heading; the log wants it on one line.
    std::string report;
    std::size_t start = 0;
    // On the last line `stop` is the size of the text, so `start` becomes one more than that and
    // ends the loop. "*** heading\nA\nB" gives "A; B": the heading is skipped and the other lines
    // are joined.
    while (start <= verdict.size()) {
        std::size_t stop = verdict.find('\n', start);
        if (stop == std::string::npos) stop = verdict.size();
        const std::string_view line = std::string_view(verdict).substr(start, stop - start);
        if (!line.empty() && !line.starts_with("***")) report += (report.empty() ? "" : "; ") + std::string(line);
        start = stop + 1;
    }
    error.file_is_bad = true;
    // If every line was a heading or empty, the raw verdict is logged rather than nothing.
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
    // No tables at all is the state of a file just created; open makes the table afterwards.
    if (names.empty()) return true;

    bool has_ours = false;
    // Other tables beside ours are accepted; only the lack of ours condemns the file.
    for (const auto& name : names) has_ours = has_ours || name == table_name;
    if (!has_ours) {
        error.file_is_bad = true;
        error.reason = fmt::format("a database without a {} table (it holds {})", table_name, fmt::join(names, ", "));
        return false;
    }

    // `raw` can be reused because `tables` holds its own pointer to the first statement and
    // finalizes it on return.
    code = sqlite3_prepare_v2(db, "SELECT name, pk FROM pragma_table_info('store_entries') ORDER BY cid", -1, &raw,
                              nullptr);
    if (code != SQLITE_OK) return fail(error, db, code);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> columns(raw, sqlite3_finalize);
    std::vector<std::string> found;
    bool key_is_primary = false;
    while ((code = sqlite3_step(raw)) == SQLITE_ROW) {
        found.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)));
        // pk is the column's place in the primary key, counted from 1, and 0 for a column outside
        // it. So 1 means `key` leads the key, which the upsert's ON CONFLICT (key) depends on.
        if (found.back() == "key") key_is_primary = sqlite3_column_int(raw, 1) == 1;
    }
    if (code != SQLITE_DONE) return fail(error, db, code);
    // The names must match exactly and in this order: a missing, extra or swapped column makes the
    // file bad.
    if (found != std::vector<std::string>{"key", "value"} || !key_is_primary) {
        error.file_is_bad = true;
        error.reason = fmt::format("table {} has columns ({}), expected (key primary key, value)", table_name,
                                   fmt::join(found, ", "));
        return false;
    }
    return true;
}

// The view points into the statement's current row, so copy it before the next step or reset. The
// text is asked for before its length because fetching it may convert the value and change the
// byte count. NULL gives an empty view, and the explicit length keeps embedded zero bytes.
std::string_view view_of_text(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    const int bytes = sqlite3_column_bytes(statement, column);
    return text ? std::string_view(text, static_cast<std::size_t>(bytes)) : std::string_view();
}

}  // namespace

std::unique_ptr<SqliteStore> SqliteStore::open(const fs::path& file, const SqliteStoreOptions& options,
                                               SqliteStoreOpenError& error) {
    if (!long_enough_for_a_store(file, error)) return nullptr;
    sqlite3* db = nullptr;
    const int code = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (code != SQLITE_OK) {
        error.file_is_bad = is_damage(code);
        error.reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
        error.code = code;
        error.system_errno = db ? sqlite3_system_errno(db) : 0;
        // A failed open usually still hands back a handle, which has to be closed; closing null
        // does nothing.
        sqlite3_close(db);
        return nullptr;
    }
    // Owned from here on, so every early return closes the connection.
    std::unique_ptr<SqliteStore> store(new SqliteStore(file, db));
    sqlite3_extended_result_codes(db, 1);
    // Set before the first statement, so the checks below also wait for another connection's lock
    // instead of failing at once.
    sqlite3_busy_timeout(db, options.busy_timeout_ms);
    // SQLite quietly opens a file it may not write for reading only; that store must not look
    // writable.
    if (sqlite3_db_readonly(db, "main") == 1) {
        // Not damage: the caller then keeps the file where it is and tries to open it for reading.
        error.file_is_bad = false;
        error.reason = "the file is read-only";
        error.code = SQLITE_READONLY;
        error.system_errno = EACCES;
        return nullptr;
    }

    // Until the file has proved sound, closing must not delete a log beside it: that log may
    // hold the player's last writes and goes aside with a bad file.
    int keep_log = 1;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &keep_log);
    // Both checks come before anything that writes. Switching the journal mode or creating the
    // table first would alter a file that may be damaged or belong to another program.
    if (!passes_quick_check(db, error) || !has_store_schema(db, error)) return nullptr;
    // The file is sound, so the last connection to close may again fold the log into it and delete
    // the log.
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
    // In WAL mode FULL syncs the log at every commit. NORMAL syncs less often, so a power cut may
    // lose the latest commits but leaves the database consistent.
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
    // Must follow the CREATE TABLE, since SQLite resolves table names while preparing. A failure
    // here says nothing against the file, hence file_is_bad is false.
    if (!store->prepare_statements(error.reason)) {
        error.file_is_bad = false;
        return nullptr;
    }
    return store;
}

std::unique_ptr<SqliteStore> SqliteStore::open_read_only(const fs::path& file, std::string unsaved_reason,
                                                         SqliteStoreOpenError& error) {
    if (!long_enough_for_a_store(file, error)) return nullptr;
    // A WAL file can be read without writing only through an index beside it; where none can
    // be made (a read-only folder), read the file as it stands: nobody writes it meanwhile.
    for (const char* query : {"?mode=ro", "?immutable=1"}) {
        // Each attempt starts with a clean error, so after two failures the caller sees the reason
        // of the second.
        error = {};
        sqlite3* db = nullptr;
        const std::string uri = file_uri(file, query);
        const int code = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        if (code != SQLITE_OK) {
            error.reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
            error.code = code;
            sqlite3_close(db);
            continue;
        }
        std::unique_ptr<SqliteStore> store(new SqliteStore(file, db));
        sqlite3_extended_result_codes(db, 1);
        if (!passes_quick_check(db, error) || !has_store_schema(db, error)) {
            // Damage ends the search, as the other way of opening would read the same bytes. Any
            // other failure, such as an index that cannot be made, is worth the second attempt.
            if (error.file_is_bad) return nullptr;
            continue;
        }
        // A database without tables passes the schema check but fails here, because the statements
        // name a table that does not exist. Both attempts then fail and the caller gets null.
        if (!store->prepare_statements(error.reason)) continue;
        // Moving the text inside the loop is sound only because this pass returns just below; an
        // earlier move would leave nothing for the second attempt.
        store->unsaved_reason_ = std::move(unsaved_reason);
        store->read_only_ = true;
        return store;
    }
    return nullptr;
}

SqliteStore::SqliteStore(fs::path file, sqlite3* db) : file_(std::move(file)), db_(db) {}

SqliteStore::~SqliteStore() {
    // Rolled back while rollback_ is still prepared. If the group has already failed, no
    // transaction is open and the call does nothing.
    if (group_depth_ > 0) {
        Log::warning(fmt::format("store {} closed inside a group of writes; the group was rolled back", file_.string()));
        roll_back_transaction();
    }
    // sqlite3_close refuses a connection that still has prepared statements, and the handle would
    // leak, so each one is finalized first. Add any new statement to this list.
    select_value_.reset();
    upsert_.reset();
    select_all_.reset();
    begin_.reset();
    commit_.reset();
    rollback_.reset();
    sqlite3_close(db_);
}

bool SqliteStore::prepare_statements(std::string& reason) {
    // BEGIN IMMEDIATE takes the write lock at the start, so a rival writer shows up in begin_group
    // and not halfway through the group. The upsert replaces the value of an existing key, so a
    // duplicate key is not an error.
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
        // Ownership passes at once, so if a later statement cannot be prepared, the destructor
        // still finalizes the earlier ones.
        slot->reset(raw);
    }
    return true;
}

// On true, select_value_ is left standing on the row for the caller to read. The caller must
// therefore hold a ResetOnExit made before the call, and the key's memory must last until that
// reset. True only means the key exists: a value of the wrong type is logged but still counts as
// found.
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
    // The type is compared because SQLite would otherwise convert: a stored text "5" would read as
    // 5, where this gives the default. The column is looked at only when find has left a row.
    if (!find(key) || sqlite3_column_type(select_value_.get(), 0) != SQLITE_INTEGER) return default_value;
    // Read at 64 bits because sqlite3_column_int keeps only the low 32: a stored 4294967297 would
    // come back as 1 instead of being caught by the range check.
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
    // The copy is made before `reset` is destroyed, which would invalidate the view.
    return std::string(view_of_text(select_value_.get(), 0));
}

bool SqliteStore::has_key(std::string_view key) {
    ResetOnExit reset(select_value_.get());
    // True also for a key whose value get_int or get_string would not return, such as a number
    // outside the int range.
    return find(key);
}

// The common path of set_int and set_string; `bind_value` fills parameter 2 after the key is bound
// to parameter 1. The refusals come first, so a refused write never touches the statement. False
// means the value was not stored.
template <class Bind>
bool SqliteStore::write(std::string_view key, Bind bind_value) {
    if (read_only()) {
        // One warning stands for all refused writes of this store, or every save attempt would
        // repeat it.
        if (!warned_read_only_)
            Log::warning(fmt::format("{} (store {}: write of key '{}' refused, and every later one)", unsaved_reason_,
                                     file_.string(), key));
        warned_read_only_ = true;
        return false;
    }
    // After a rollback no transaction is open, so a write let through here would commit on its own
    // and land as part of a group that failed.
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
    // Must come before the rollback, which would replace the connection's error codes that this
    // reads.
    note_refused_write();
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
        // The static binding is sound because write steps and resets the statement before it
        // returns, while the caller's text is still alive.
        sqlite3_bind_text(statement, 2, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    });
}

std::vector<StoreEntry> SqliteStore::entries() {
    std::vector<StoreEntry> result;
    sqlite3_stmt* statement = select_all_.get();
    ResetOnExit reset(statement);
    int code;
    while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
        // Copied now, as the next step invalidates the view.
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
        // The same limits as in get_int, so a listed integer is one that get_int would return.
        if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
            Log::warning(fmt::format("store {}: key '{}' holds {}, outside the 32-bit range; left out",
                                     file_.string(), key, value));
            continue;
        }
        result.push_back({std::move(key), static_cast<int>(value)});
    }
    // A failure midway still returns the rows read so far; only the log shows that the list is
    // incomplete.
    if (code != SQLITE_DONE)
        Log::error(fmt::format("store {}: cannot list keys: {}", file_.string(), sqlite3_errmsg(db_)));
    return result;
}

bool SqliteStore::run(sqlite3_stmt* statement) {
    ResetOnExit reset(statement);
    // SQLITE_DONE is the sole success, so this suits statements that return no rows.
    return sqlite3_step(statement) == SQLITE_DONE;
}

void SqliteStore::roll_back_transaction() {
    if (sqlite3_get_autocommit(db_)) return;  // SQLite already undid it after an I/O failure
    if (!run(rollback_.get()))
        Log::error(fmt::format("store {}: cannot roll back a group of writes: {}", file_.string(), sqlite3_errmsg(db_)));
}

void SqliteStore::begin_group() {
    // Inner levels only count. With begin, begin, commit, commit the depth goes 1, 2, 1, 0, and
    // SQLite sees one BEGIN and one COMMIT.
    if (group_depth_++ > 0) return;
    group_failed_ = false;
    if (read_only()) {
        group_failed_ = true;  // its writes warn; the group cannot land
        return;
    }
    if (!run(begin_.get())) {
        Log::error(fmt::format("store {}: cannot start a group of writes: {}", file_.string(), sqlite3_errmsg(db_)));
        note_refused_write();
        // The depth stays raised, so the caller still has to close the group. Meanwhile the flag
        // makes write refuse, where otherwise each value would be committed singly.
        group_failed_ = true;
    }
}

bool SqliteStore::commit_group() {
    if (group_depth_ == 0) {
        Log::error(fmt::format("store {}: commit_group without a matching begin_group", file_.string()));
        return false;
    }
    // True from an inner level means only that nothing has failed so far; the values are kept once
    // the outermost commit succeeds.
    if (--group_depth_ > 0) return !group_failed_;
    if (group_failed_) {
        // Cleared so that the failure does not carry over past the end of its group.
        group_failed_ = false;
        return false;
    }
    if (run(commit_.get())) return true;
    Log::error(fmt::format("store {}: cannot commit a group of writes: {}", file_.string(), sqlite3_errmsg(db_)));
    // Again ahead of the rollback, for the sake of the error codes. A failed COMMIT can leave the
    // transaction open, which is why the rollback follows.
    note_refused_write();
    roll_back_transaction();
    return false;
}

void SqliteStore::note_refused_write() {
    // The first reason stays, whether it came from a read-only open or an earlier refusal. Later
    // failures are logged by their callers but do not change the text.
    if (!unsaved_reason_.empty()) return;
    SqliteStoreOpenError why;
    why.code = sqlite3_extended_errcode(db_);
    why.system_errno = sqlite3_system_errno(db_);
    unsaved_reason_ = fmt::format("Progress cannot be saved: {}. The last change of this run was not kept, and later "
                                  "ones may not be.",
                                  unwritable_in_plain_words(file_, why));
    Log::warning(fmt::format("{} (store {}: {})", unsaved_reason_, file_.string(), sqlite3_errmsg(db_)));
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
    // With two levels open, an inner rollback leaves depth 1 and the flag set. The outer level's
    // writes are refused, its commit returns false, and that commit clears the flag.
    if (--group_depth_ == 0) group_failed_ = false;
}

std::string unwritable_in_plain_words(const fs::path& file, const SqliteStoreOpenError& error) {
    // A bare file name has no parent path, so the current folder stands for it.
    const std::string folder = file.has_parent_path() ? file.parent_path().string() : std::string(".");
    // SQLite reports a folder where its index cannot be made like a read-only file; ask the
    // system about the folder and the file first.
    std::error_code not_there;
    // Making files in a folder needs both write and search permission. errno is meaningful only
    // straight after access fails, so it is tested before any other call could change it.
    if (fs::is_directory(folder, not_there) && access(folder.c_str(), W_OK | X_OK) != 0) {
        if (errno == EROFS) return fmt::format("the disk that holds {} is read-only", folder);
        if (errno == EACCES) return fmt::format("the game has no permission to write in {}", folder);
    }
    if (fs::is_regular_file(file, not_there) && access(file.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS))
        return fmt::format("the save file {} is read-only", file.string());
    // The system's error is tried before SQLite's because it is more exact; a value not listed
    // falls through to the result code.
    switch (error.system_errno) {
        case EROFS: return fmt::format("the disk that holds {} is read-only", folder);
        case EACCES:
        case EPERM:
            // The same errno fits two cases. SQLITE_READONLY points at the file itself, while any
            // other code is put down to the folder.
            return (error.code & 0xff) == SQLITE_READONLY
                       ? fmt::format("the save file {} is read-only", file.string())
                       : fmt::format("the game has no permission to write in {}", folder);
        case ENOSPC:
        case EDQUOT: return fmt::format("the disk that holds {} is full", folder);
        case ENOTDIR: return fmt::format("a file stands where the save folder {} should be", folder);
        case EISDIR: return fmt::format("a folder stands where the save file {} should be", file.string());
        default: break;
    }
    // The mask reduces extended codes here too: SQLITE_READONLY_DIRECTORY is 1544, and 1544 & 0xff
    // is 8, SQLITE_READONLY.
    switch (error.code & 0xff) {
        case SQLITE_FULL: return fmt::format("the disk that holds {} is full", folder);
        case SQLITE_READONLY: return fmt::format("the save file {} is read-only", file.string());
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return fmt::format("another program holds the save file {}", file.string());
        default: return fmt::format("the save file {} cannot be written", file.string());
    }
}

namespace {

// The last resort: progress of this run lives in memory, and the store says it will not last.
class UnsavedMemoryStore final : public Store {
public:
    explicit UnsavedMemoryStore(std::string reason) : inner_(make_memory_store()), reason_(std::move(reason)) {}
    int get_int(std::string_view key, int default_value) override { return inner_->get_int(key, default_value); }
    std::string get_string(std::string_view key, std::string_view default_value) override {
        return inner_->get_string(key, default_value);
    }
    // Writes report the memory store's own result, so they can succeed although nothing outlasts
    // the run; unsaved_reason is where a caller learns that.
    bool set_int(std::string_view key, int value) override { return inner_->set_int(key, value); }
    bool set_string(std::string_view key, std::string_view value) override { return inner_->set_string(key, value); }
    bool has_key(std::string_view key) override { return inner_->has_key(key); }
    std::vector<StoreEntry> entries() override { return inner_->entries(); }
    void begin_group() override { inner_->begin_group(); }
    bool commit_group() override { return inner_->commit_group(); }
    void rollback_group() override { inner_->rollback_group(); }
    std::string unsaved_reason() const override { return reason_; }

private:
    std::unique_ptr<Store> inner_;
    std::string reason_;
};

// `plain` goes into the text that the store reports through unsaved_reason; `detail` holds the
// technical cause and goes to the log only.
std::unique_ptr<Store> memory_stand_in(const fs::path& file, const std::string& plain, const std::string& detail) {
    const std::string reason = fmt::format(
        "Progress cannot be saved: {}. Saved progress cannot be read either, so this run starts afresh and "
        "nothing from it will be kept.",
        plain);
    Log::error(fmt::format("{} (store {} cannot be opened: {}; keeping progress in memory only for this run)", reason,
                           file.string(), detail));
    return std::make_unique<UnsavedMemoryStore>(reason);
}

// A store that opens but cannot be written still shows what was saved.
std::unique_ptr<Store> read_only_or_memory(const fs::path& file, const SqliteStoreOpenError& why) {
    const std::string plain = unwritable_in_plain_words(file, why);
    const std::string reason =
        fmt::format("Progress cannot be saved: {}. Saved progress is shown, but nothing from this run will be kept.",
                    plain);
    // Kept apart from `why`, so that if reading fails too, the log can name both the failed write
    // access and the failed read.
    SqliteStoreOpenError read_error;
    if (auto store = SqliteStore::open_read_only(file, reason, read_error)) {
        Log::warning(fmt::format("{} (store {}: {}; opened read-only)", reason, file.string(), why.reason));
        return store;
    }
    return memory_stand_in(file, plain, fmt::format("{}; reading it: {}", why.reason, read_error.reason));
}

}  // namespace

std::unique_ptr<Store> open_sqlite_store(const fs::path& file, const SqliteStoreOptions& options) {
    std::error_code folder_error;
    // An existing folder is no error, and a bare file name needs none, so folder_error is set only
    // when the folder really cannot be made.
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), folder_error);
    if (folder_error) {
        SqliteStoreOpenError why;
        // The system's number selects the wording: ENOTDIR, for instance, becomes "a file stands
        // where the save folder should be".
        why.system_errno = folder_error.value();
        return memory_stand_in(file, unwritable_in_plain_words(file, why),
                               fmt::format("cannot create folder {}: {}", file.parent_path().string(),
                                           folder_error.message()));
    }

    // A log SQLite would not replay is dropped by it without a word: keep it aside for whoever
    // looks, before any connection could reset it.
    std::optional<fs::path> log_aside;
    std::string log_warning;
    if (auto problem = write_ahead_log_problem(file)) {
        // Failing to move the log is logged but does not stop the opening, and log_aside then
        // stays empty.
        std::string move_error;
        log_aside = move_log_aside(file, move_error);
        if (log_aside)
            log_warning = fmt::format("store {} has an unreadable write-ahead log ({}); moved aside to {}-wal; the store "
                                      "opens without it",
                                      file.string(), *problem, log_aside->string());
        else
            Log::error(fmt::format("store {} has an unreadable write-ahead log ({}) that cannot be moved aside ({})",
                                   file.string(), *problem, move_error));
    }

    SqliteStoreOpenError error;
    auto store = SqliteStore::open(file, options, error);
    // A bad file takes its log along, under the one warning that names where both went.
    if (!log_warning.empty() && (store || !error.file_is_bad)) Log::warning(log_warning);
    if (store) return store;
    // The file is sound or simply out of reach, so it stays in place and nothing fresh is created
    // over it.
    if (!error.file_is_bad) return read_only_or_memory(file, error);

    std::string move_error;
    const auto aside = move_store_aside(file, move_error, log_aside);
    if (!aside) {
        SqliteStoreOpenError why;
        // The failed move is reported as text without an error number, so EACCES is supplied to
        // select a permission wording where the direct checks of folder and file find nothing.
        why.system_errno = EACCES;
        return memory_stand_in(file, unwritable_in_plain_words(file, why),
                               fmt::format("it is unreadable ({}) and cannot be moved aside ({})", error.reason,
                                           move_error));
    }
    Log::warning(fmt::format("store {} is unreadable ({}); moved aside to {}; starting a fresh store", file.string(),
                             error.reason, aside->string()));

    // The path is free now, so this open creates a new file. It is tried once: a second failure
    // goes to memory and moves nothing more.
    SqliteStoreOpenError fresh_error;
    if (auto fresh = SqliteStore::open(file, options, fresh_error)) return fresh;
    return memory_stand_in(file, unwritable_in_plain_words(file, fresh_error),
                           fmt::format("a fresh store cannot be opened ({})", fresh_error.reason));
}

std::unique_ptr<Store> open_sqlite_store(const fs::path& file) { return open_sqlite_store(file, SqliteStoreOptions{}); }

}  // namespace eng
