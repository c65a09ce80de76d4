#pragma once
// The persistent key-value store of the player's data: string keys to 32-bit integers or
// strings. Every write is committed on its own unless it is part of a group.
#include <filesystem>
#include <optional>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace eng {

struct StoreEntry {
    std::string key;
    std::variant<int, std::string> value;
    friend bool operator==(const StoreEntry&, const StoreEntry&) = default;
};

class Store {
public:
    virtual ~Store() = default;

    // A missing key, or a key stored with the other type, reads as the default.
    virtual int get_int(std::string_view key, int default_value = 0) = 0;
    virtual std::string get_string(std::string_view key, std::string_view default_value = {}) = 0;
    // Returns false, after logging an error, when the write could not be committed.
    virtual bool set_int(std::string_view key, int value) = 0;
    virtual bool set_string(std::string_view key, std::string_view value) = 0;
    virtual bool has_key(std::string_view key) = 0;
    // Every stored key, sorted by key.
    virtual std::vector<StoreEntry> entries() = 0;

    // Groups the writes between begin and commit into one transaction: all of them land or none.
    // Groups nest; only the outermost commit writes.
    virtual void begin_group() = 0;
    virtual bool commit_group() = 0;
    virtual void rollback_group() = 0;

    // Why nothing of this run can be kept, in plain words for the player ("Progress cannot be
    // saved: ..."); empty for a store whose writes land.
    virtual std::string unsaved_reason() const { return {}; }
};

// Commits on commit(); rolls back if it goes out of scope first.
class StoreGroup {
public:
    explicit StoreGroup(Store& store) : store_(store) { store_.begin_group(); }
    ~StoreGroup() {
        if (!done_) store_.rollback_group();
    }
    StoreGroup(const StoreGroup&) = delete;
    StoreGroup& operator=(const StoreGroup&) = delete;
    bool commit() {
        done_ = true;
        return store_.commit_group();
    }

private:
    Store& store_;
    bool done_ = false;
};

// Opens the SQLite store at `file` (its folder is created). A file that cannot be read as a
// store (or a write-ahead log beside it that cannot be) is moved aside as
// "<file>.corrupt-<timestamp>", a warning names both paths, and a fresh store starts in its
// place. A store that cannot be written (read-only folder or disk, no permission, full disk)
// opens read-only so saved progress still shows; its writes fail, and unsaved_reason() says why.
// Only when the file cannot even be read does a memory store stand in, with the same reason.
std::unique_ptr<Store> open_sqlite_store(const std::filesystem::path& file);

// A store that lives in memory only, for tests and tools.
std::unique_ptr<Store> make_memory_store();

// The data directory: $XDG_DATA_HOME/<app> when that is an absolute path; with no XDG_DATA_HOME
// at all, the folder the host keeps for the app (see set_pref_path_finder); else
// ~/.local/share/<app>.
std::filesystem::path default_data_dir(std::string_view app_name);

// The host's folder for an app's own files (SDL_GetPrefPath: an app's files folder on a phone,
// ~/.local/share/<app> on Linux), or none when it cannot give one. Null forgets the finder.
using PrefPathFinder = std::function<std::optional<std::filesystem::path>(std::string_view app_name)>;
void set_pref_path_finder(PrefPathFinder finder);

}  // namespace eng
