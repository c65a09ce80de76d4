#pragma once
// The store kept in one SQLite file in WAL mode. Each write outside a group is its own committed
// transaction, so a process killed right after a write has already kept it.
#include <filesystem>
#include <memory>
#include <string>

#include <sqlite3.h>

#include "platform/store.hpp"

namespace eng {

struct SqliteStoreOptions {
    // full syncs the log on every commit, so even a power cut keeps the last write; normal
    // survives a killed process but may lose the last writes to a power cut.
    enum class Sync { normal, full };
    Sync sync = Sync::full;
    // How long a write waits for another connection's lock before it fails.
    int busy_timeout_ms = 1000;
};

// Why a file could not be opened as a store.
struct SqliteStoreOpenError {
    // True when the file itself is not a usable store (garbage, another schema, damaged pages);
    // false when the surroundings failed (folder not writable, a lock held elsewhere).
    bool file_is_bad = false;
    std::string reason;
    // SQLite's result code and the system's errno of the failure, when known: they tell a
    // read-only disk from a full one or a missing permission.
    int code = 0;
    int system_errno = 0;
};

class SqliteStore final : public Store {
public:
    // Null, with `error` filled in, when `file` cannot be opened as a store. Touches no file
    // but `file` and its WAL companions.
    static std::unique_ptr<SqliteStore> open(const std::filesystem::path& file, const SqliteStoreOptions& options,
                                             SqliteStoreOpenError& error);
    // The same file opened for reading only, for when it cannot be written: every write then
    // fails (the first one with a warning) and unsaved_reason() is `unsaved_reason`.
    static std::unique_ptr<SqliteStore> open_read_only(const std::filesystem::path& file, std::string unsaved_reason,
                                                       SqliteStoreOpenError& error);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    int get_int(std::string_view key, int default_value) override;
    std::string get_string(std::string_view key, std::string_view default_value) override;
    bool set_int(std::string_view key, int value) override;
    bool set_string(std::string_view key, std::string_view value) override;
    bool has_key(std::string_view key) override;
    std::vector<StoreEntry> entries() override;

    void begin_group() override;
    bool commit_group() override;
    void rollback_group() override;
    // Set when the store opens read-only, and by the first write that the disk refuses later on
    // (a full disk, a failing device): from then on the player is told, for the rest of the run.
    std::string unsaved_reason() const override { return unsaved_reason_; }

    const std::filesystem::path& file() const { return file_; }
    bool read_only() const { return read_only_; }

private:
    struct StatementDeleter {
        void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
    };
    using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

    SqliteStore(std::filesystem::path file, sqlite3* db);
    bool prepare_statements(std::string& reason);
    // Steps the lookup of `key`; true with the statement on its row when the key exists.
    bool find(std::string_view key);
    template <class Bind>
    bool write(std::string_view key, Bind bind_value);
    bool run(sqlite3_stmt* statement);
    void roll_back_transaction();
    // A write the disk refused while the store was open: the first one says why, in the log and
    // in unsaved_reason().
    void note_refused_write();

    std::filesystem::path file_;
    sqlite3* db_;
    Statement select_value_;
    Statement upsert_;
    Statement select_all_;
    Statement begin_;
    Statement commit_;
    Statement rollback_;
    int group_depth_ = 0;
    bool group_failed_ = false;
    std::string unsaved_reason_;
    bool read_only_ = false;
    bool warned_read_only_ = false;
};

// What keeps `file` from being written, in plain words ("the disk that holds /x is full").
std::string unwritable_in_plain_words(const std::filesystem::path& file, const SqliteStoreOpenError& error);

// open_sqlite_store with chosen durability and lock wait.
std::unique_ptr<Store> open_sqlite_store(const std::filesystem::path& file, const SqliteStoreOptions& options);

}  // namespace eng
