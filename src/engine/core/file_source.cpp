/*
 * Serves file contents, stamps and folder listings either from disk or from a map in memory.
 * Callers get the installed source from asset_files, which falls back to the disk when none is
 * set. asset_file_exists asks that source too, but while an AssetPresenceMemo lives on the thread
 * it remembers the answers. One mutex guards the installed source and another guards each memory
 * source's map and counters.
 */
#include "platform/file_source.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace eng {

bool FolderFiles::read(const std::filesystem::path& file, std::string& bytes, std::string& error) const {
    // Binary mode keeps line endings as stored, so the bytes match the size in the stamp.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot be read";
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot be read to its end";
        return false;
    }
    return true;
}

bool FolderFiles::is_file(const std::filesystem::path& file) const {
    std::error_code ec;
    // The error_code overload does not throw, so a missing or unreachable file simply reads as
    // false.
    return std::filesystem::is_regular_file(file, ec);
}

std::optional<FileStamp> FolderFiles::stamp(const std::filesystem::path& file) const {
    std::error_code ec;
    FileStamp s;
    s.size = std::filesystem::file_size(file, ec);
    if (ec) return std::nullopt;
    const auto written = std::filesystem::last_write_time(file, ec);
    if (ec) return std::nullopt;
    s.written = static_cast<std::int64_t>(written.time_since_epoch().count());
    return s;
}

std::vector<std::string> FolderFiles::list(const std::filesystem::path& folder) const {
    std::vector<std::string> names;
    std::error_code ec;
    // An error ends the walk without a report: a missing folder gives an empty list, and a failure
    // midway gives the names found so far.
    for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec))
        if (std::error_code kind; it->is_regular_file(kind)) names.push_back(it->path().filename().string());
    // Directory order is unspecified, so sorting gives the same result on every platform.
    std::sort(names.begin(), names.end());
    return names;
}

namespace {
// One spelling per file: "assets/./scenes/A.json" and "assets/scenes/A.json" are the same entry.
std::string key_of(const std::filesystem::path& file) { return file.lexically_normal().generic_string(); }
}  // namespace

void MemoryFiles::put(const std::filesystem::path& file, std::string bytes) {
    std::lock_guard lock(mutex_);
    // The version counter is shared by all entries and never goes back. Replacing "abc" with "abd"
    // keeps size 3 but changes the stamp, and so does removing a file and putting it again.
    files_[key_of(file)] = {std::move(bytes), ++versions_};
}

void MemoryFiles::remove(const std::filesystem::path& file) {
    std::lock_guard lock(mutex_);
    files_.erase(key_of(file));
}

std::size_t MemoryFiles::reads() const {
    std::lock_guard lock(mutex_);
    return reads_;
}

bool MemoryFiles::read(const std::filesystem::path& file, std::string& bytes, std::string& error) const {
    std::lock_guard lock(mutex_);
    // Counted before the lookup, so reads of missing files count as well.
    ++reads_;
    auto it = files_.find(key_of(file));
    if (it == files_.end()) {
        error = "cannot be read";
        return false;
    }
    bytes = it->second.bytes;
    return true;
}

bool MemoryFiles::is_file(const std::filesystem::path& file) const {
    std::lock_guard lock(mutex_);
    return files_.count(key_of(file)) != 0;
}

std::optional<FileStamp> MemoryFiles::stamp(const std::filesystem::path& file) const {
    std::lock_guard lock(mutex_);
    auto it = files_.find(key_of(file));
    if (it == files_.end()) return std::nullopt;
    return FileStamp{it->second.bytes.size(), it->second.version};
}

std::vector<std::string> MemoryFiles::list(const std::filesystem::path& folder) const {
    std::lock_guard lock(mutex_);
    // Lists direct children only. For "assets", the prefix "assets/" takes "assets/a.json" as
    // "a.json", but leaves out "assets2/b.json" and, for its further slash,
    // "assets/scenes/c.json". The folder "." becomes an empty prefix and lists the top level.
    std::string prefix = key_of(folder);
    if (prefix == ".") prefix.clear();
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    std::vector<std::string> names;
    for (const auto& [key, entry] : files_)
        if (key.size() > prefix.size() && key.compare(0, prefix.size(), prefix) == 0 &&
            key.find('/', prefix.size()) == std::string::npos)
            names.push_back(key.substr(prefix.size()));
    return names;  // the map keeps them sorted
}

namespace {
struct InstalledFiles {
    std::mutex mutex;
    std::shared_ptr<const FileSource> files;
};
InstalledFiles& installed() {
    // Built on first use, so it is ready even when called during another static's initialisation.
    static InstalledFiles s;
    return s;
}
}  // namespace

std::shared_ptr<const FileSource> asset_files() {
    auto& s = installed();
    std::lock_guard lock(s.mutex);
    if (!s.files) s.files = std::make_shared<FolderFiles>();
    // The returned pointer shares ownership, so a caller can finish with this source after another
    // is installed. Installing null makes the next call create a new FolderFiles.
    return s.files;
}

void set_asset_files(std::shared_ptr<const FileSource> files) {
    auto& s = installed();
    std::lock_guard lock(s.mutex);
    s.files = std::move(files);
}

namespace {
// Per thread, so the remembered answers need no lock.
thread_local AssetPresenceMemo* active_memo = nullptr;
}  // namespace

AssetPresenceMemo::AssetPresenceMemo() : source_(asset_files()) {
    // A nested memo leaves the outer one active, so answers last until the outermost ends. Memos
    // must therefore end in reverse order, on the thread that made them.
    if (!active_memo) {
        active_memo = this;
        outermost_ = true;
    }
}

AssetPresenceMemo::~AssetPresenceMemo() {
    if (outermost_) active_memo = nullptr;
}

bool asset_file_exists(const std::filesystem::path& file) {
    auto files = asset_files();
    // The memo holds its source, so no new source can take the same address and pass for it.
    AssetPresenceMemo* memo = active_memo;
    // A source installed while the memo lives answers for itself.
    if (!memo || memo->source_ != files) return files->is_file(file);
    const std::string& key = file.native();
    if (auto it = memo->known_.find(key); it != memo->known_.end()) return it->second;
    const bool exists = files->is_file(file);
    // Absence is remembered too: a file created after the first question still reads as missing
    // until the memo ends.
    memo->known_.emplace(key, exists);
    return exists;
}

}  // namespace eng
