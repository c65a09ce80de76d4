/*
 * Keeps baked mesh tiles in files named after their content key. Storing puts a header with the
 * key, size and checksum in front of the tile, and loading hands the tile back once these agree
 * with the bytes read. Both report a reason in `problem` and leave the decision to the caller.
 */
#include "nav_cache.hpp"

#include <cstring>
#include <fstream>

#include "nav_geometry.hpp"
#include "platform/file_source.hpp"

namespace eng {

namespace {
constexpr char magic[8] = {'T', 'R', 'N', 'A', 'V', 'M', 'S', '1'};

// Mixes each byte in by xor and multiply, wrapping at 64 bits, so the order of the bytes counts
// too. Changing a constant here makes the stored files read as damaged.
std::uint64_t checksum(const std::vector<unsigned char>& data) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char b : data) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}

// Copied to and from disk as raw memory: reordering or resizing a field makes existing files
// unreadable.
struct Header {
    char magic[8];
    std::uint64_t key;
    std::uint64_t size;
    std::uint64_t checksum;
};
}  // namespace

NavMeshCache::NavMeshCache(std::filesystem::path dir, std::shared_ptr<const FileSource> files)
    : dir_(std::move(dir)), files_(files ? std::move(files) : std::make_shared<FolderFiles>()) {}

std::filesystem::path NavMeshCache::file_for(std::uint64_t key) const {
    return dir_ / (nav_key_text(key) + ".navmesh");
}

std::optional<std::vector<unsigned char>> NavMeshCache::load(std::uint64_t key, std::string& problem) const {
    const auto file = file_for(key);
    std::string bytes, unread;
    // A missing or unreadable file leaves `problem` untouched, which rebuild takes as a plain
    // miss.
    if (!files_->is_file(file) || !files_->read(file, bytes, unread)) return std::nullopt;
    Header h{};
    if (bytes.size() < sizeof h) {
        problem = file.filename().string() + ": not a navigation mesh of this key";
        return std::nullopt;
    }
    std::memcpy(&h, bytes.data(), sizeof h);
    if (std::memcmp(h.magic, magic, sizeof magic) != 0 || h.key != key || h.size > (1ull << 31)) {
        problem = file.filename().string() + ": not a navigation mesh of this key";
        return std::nullopt;
    }
    // The subtraction cannot wrap, since the length was checked against the header above; bytes
    // beyond the tile are ignored.
    if (bytes.size() - sizeof h < h.size) {
        problem = file.filename().string() + ": truncated or damaged";
        return std::nullopt;
    }
    std::vector<unsigned char> tile(bytes.begin() + sizeof h, bytes.begin() + static_cast<std::ptrdiff_t>(sizeof h + h.size));
    if (checksum(tile) != h.checksum) {
        problem = file.filename().string() + ": truncated or damaged";
        return std::nullopt;
    }
    return tile;
}

bool NavMeshCache::store(std::uint64_t key, const std::vector<unsigned char>& tile, std::string& problem) const {
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    const auto file = file_for(key);
    auto temp = file;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        Header h{};
        std::memcpy(h.magic, magic, sizeof magic);
        h.key = key;
        h.size = tile.size();
        h.checksum = checksum(tile);
        out.write(reinterpret_cast<const char*>(&h), sizeof h);
        out.write(reinterpret_cast<const char*>(tile.data()), static_cast<std::streamsize>(tile.size()));
        if (!out.flush()) {
            problem = "cannot write " + temp.string();
            return false;
        }
    }
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        problem = "cannot rename " + temp.string() + ": " + ec.message();
        // The message is built first because this call reuses `ec`.
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace eng
