#pragma once
// Where the game's shipped files (the assets) are read from. On a desktop they are files in a
// folder; in a phone's app package they are entries of the package that only the host can open.
// Every read of an asset goes through one source, so the host decides (`set_asset_files`), and a
// test can hand the game files that exist nowhere on disk.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace eng {

// What tells one version of a file from the next: its size and when it was written.
struct FileStamp {
    std::uintmax_t size = 0;
    std::int64_t written = 0;  // in the source's own clock; only compared for equality
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

class FileSource {
public:
    virtual ~FileSource() = default;
    // The whole file into `bytes`; false with `error` saying why (no such file, unreadable).
    virtual bool read(const std::filesystem::path& file, std::string& bytes, std::string& error) const = 0;
    virtual bool is_file(const std::filesystem::path& file) const = 0;
    // None when there is no such file.
    virtual std::optional<FileStamp> stamp(const std::filesystem::path& file) const = 0;
    // The plain names of the files directly in a folder, sorted; none for a missing folder.
    virtual std::vector<std::string> list(const std::filesystem::path& folder) const = 0;
};

// The machine's own folders.
class FolderFiles : public FileSource {
public:
    bool read(const std::filesystem::path& file, std::string& bytes, std::string& error) const override;
    bool is_file(const std::filesystem::path& file) const override;
    std::optional<FileStamp> stamp(const std::filesystem::path& file) const override;
    std::vector<std::string> list(const std::filesystem::path& folder) const override;
};

// Files held in memory under their paths, for tests. Each put writes a new version.
class MemoryFiles : public FileSource {
public:
    void put(const std::filesystem::path& file, std::string bytes);
    void remove(const std::filesystem::path& file);
    // How many reads were asked of it.
    std::size_t reads() const;

    bool read(const std::filesystem::path& file, std::string& bytes, std::string& error) const override;
    bool is_file(const std::filesystem::path& file) const override;
    std::optional<FileStamp> stamp(const std::filesystem::path& file) const override;
    std::vector<std::string> list(const std::filesystem::path& folder) const override;

private:
    struct Entry {
        std::string bytes;
        std::int64_t version = 0;
    };
    mutable std::mutex mutex_;
    std::map<std::string, Entry> files_;
    std::int64_t versions_ = 0;
    mutable std::size_t reads_ = 0;
};

// The source of every asset read: the machine's folders unless the host installed another.
std::shared_ptr<const FileSource> asset_files();
// Null puts back the machine's folders.
void set_asset_files(std::shared_ptr<const FileSource> files);

// Whether an asset file exists, asked of `asset_files()` unless a memo on this thread already
// holds the answer.
bool asset_file_exists(const std::filesystem::path& file);

// While one lives, each asset file's existence is asked of the source once on its thread: a
// scene's check asks after the same model, texture or template file for hundreds of objects,
// and the files do not change within one check. A memo made inside another adds nothing; the
// answers go with the outermost one, so the next check asks again.
class AssetPresenceMemo {
public:
    AssetPresenceMemo();
    ~AssetPresenceMemo();
    AssetPresenceMemo(const AssetPresenceMemo&) = delete;
    AssetPresenceMemo& operator=(const AssetPresenceMemo&) = delete;

private:
    friend bool asset_file_exists(const std::filesystem::path& file);
    std::shared_ptr<const FileSource> source_;
    std::map<std::string, bool, std::less<>> known_;
    bool outermost_ = false;
};

}  // namespace eng
