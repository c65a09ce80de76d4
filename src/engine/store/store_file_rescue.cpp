/*
 * Judges whether a store's write-ahead log could be replayed and renames damaged store files out
 * of the way. A log can be moved alone with move_log_aside, whose returned path can then be given
 * to move_store_aside as `into`, so that the main file lands beside its log. Names come from
 * corrupt_aside_path, which takes one only if it is free for the main file and for both
 * companions.
 */
#include "engine/store/store_file_rescue.hpp"

#include <array>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <system_error>

#include <fmt/format.h>

namespace eng {
namespace {

namespace fs = std::filesystem;

// Appends to the whole name and leaves the extension alone: "a/store.db" with "-wal" gives
// "a/store.db-wal".
fs::path with_suffix(const fs::path& file, std::string_view suffix) {
    fs::path result = file;
    result += std::string(suffix);
    return result;
}

// The log comes first, so when its rename fails in move_log_aside, the index has not been touched
// yet.
constexpr std::string_view companion_suffixes[] = {"-wal", "-shm"};

// symlink_status does not follow links, so a dangling link also makes a name taken; a rename onto
// it would replace it.
bool name_taken(const fs::path& candidate) {
    std::error_code ignored;
    if (fs::exists(fs::symlink_status(candidate, ignored))) return true;
    for (std::string_view suffix : companion_suffixes)
        if (fs::exists(fs::symlink_status(with_suffix(candidate, suffix), ignored))) return true;
    return false;
}

// Each byte is widened before its shift, because a plain byte would become a signed int and a high
// bit shifted by 24 would reach the sign.
std::uint32_t big_endian_word(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

std::uint32_t little_endian_word(const unsigned char* bytes) {
    return (std::uint32_t{bytes[3]} << 24) | (std::uint32_t{bytes[2]} << 16) | (std::uint32_t{bytes[1]} << 8) |
           std::uint32_t{bytes[0]};
}

// The log header: magic, format version, page size, checkpoint sequence, two salts, then the
// two checksum words over the first 24 bytes.
constexpr std::size_t log_header_bytes = 32;
constexpr std::uint32_t log_magic = 0x377f0682;  // the low bit tells the checksum's byte order
constexpr std::uint32_t log_format_version = 3007000;

}  // namespace

// Only the header is examined, so nothing returned means no damage was shown there, not that the
// frames behind it are intact. The first check that fails supplies the reason.
std::optional<std::string> write_ahead_log_problem(const fs::path& file) {
    const fs::path log = with_suffix(file, "-wal");
    std::error_code failure;
    if (!fs::is_regular_file(log, failure)) return std::nullopt;
    const std::uintmax_t size = fs::file_size(log, failure);
    // The failure test has to come before the size is compared: on error file_size returns the
    // largest value, which would pass for a long log.
    if (failure || size == 0) return std::nullopt;
    if (size < log_header_bytes)
        return fmt::format("{} is {} byte{} long, shorter than a log header", log.string(), size, size == 1 ? "" : "s");

    std::array<unsigned char, log_header_bytes> header{};
    std::ifstream in(log, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(header.data()), static_cast<std::streamsize>(header.size())))
        return std::nullopt;  // unreadable now is no proof of damage; SQLite reports what it finds
    const std::uint32_t magic = big_endian_word(&header[0]);
    // Masking the low bit lets both 0x377f0682 and 0x377f0683 through; that bit is read further
    // down.
    if ((magic & ~1u) != log_magic) return fmt::format("{} does not start with a log header", log.string());
    const std::uint32_t version = big_endian_word(&header[4]);
    if (version != log_format_version) return fmt::format("{} has log format {}", log.string(), version);
    const std::uint32_t page_size = big_endian_word(&header[8]);
    // A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 1000 & 999 is
    // 992 and is refused.
    if (page_size < 512 || page_size > 65536 || (page_size & (page_size - 1)) != 0)
        return fmt::format("{} gives a page size of {}", log.string(), page_size);

    // The bit changes only how the summed words are read; the header's fields and its two stored
    // sums are big-endian either way.
    const bool big_endian_sums = (magic & 1u) != 0;
    std::uint32_t s1 = 0, s2 = 0;
    // Each sum feeds the other, so the order of the words matters, and overflow wraps as unsigned
    // arithmetic. With words 1, 2, 3, 4 the first round gives s1 = 1 and s2 = 3, the second s1 = 1
    // + 3 + 3 = 7 and s2 = 3 + 4 + 7 = 14.
    for (std::size_t i = 0; i < 24; i += 8) {
        const unsigned char* words = &header[i];
        s1 += (big_endian_sums ? big_endian_word(words) : little_endian_word(words)) + s2;
        s2 += (big_endian_sums ? big_endian_word(words + 4) : little_endian_word(words + 4)) + s1;
    }
    if (s1 != big_endian_word(&header[24]) || s2 != big_endian_word(&header[28]))
        return fmt::format("{} has a log header whose checksum does not match", log.string());
    return std::nullopt;
}

std::optional<fs::path> move_log_aside(const fs::path& file, std::string& error) {
    const fs::path aside = corrupt_aside_path(file, utc_timestamp_now());
    bool log_moved = false;
    for (std::string_view suffix : companion_suffixes) {
        const fs::path companion = with_suffix(file, suffix);
        std::error_code failure;
        if (!fs::exists(fs::symlink_status(companion, failure))) continue;
        const fs::path target = with_suffix(aside, suffix);
        fs::rename(companion, target, failure);
        if (failure) {
            error = fmt::format("cannot rename {} to {}: {}", companion.string(), target.string(), failure.message());
            return std::nullopt;
        }
        log_moved = log_moved || suffix == "-wal";
    }
    // An index moved without a log does not count as success, since the caller is promised that
    // the returned path plus "-wal" exists.
    if (!log_moved) {
        error = fmt::format("{} is gone", with_suffix(file, "-wal").string());
        return std::nullopt;
    }
    return aside;
}

// The text has no colons or spaces, so it can go into a file name as it is. Its 16 characters and
// terminator fit the buffer.
std::string utc_timestamp_now() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// The timestamp only resolves seconds, so a second rescue of the same file within one second finds
// the base name taken and gets "-1", the next one "-2".
fs::path corrupt_aside_path(const fs::path& file, std::string_view utc_timestamp) {
    const fs::path base = with_suffix(file, fmt::format(".corrupt-{}", utc_timestamp));
    if (!name_taken(base)) return base;
    for (int counter = 1;; ++counter) {
        fs::path candidate = with_suffix(base, fmt::format("-{}", counter));
        if (!name_taken(candidate)) return candidate;
    }
}

std::optional<fs::path> move_store_aside(const fs::path& file, std::string& error, const std::optional<fs::path>& into) {
    // A name computed afresh could part the file from a log already moved: within the same second
    // that log makes the base name taken, and the file would end up under "-1".
    const fs::path aside = into ? *into : corrupt_aside_path(file, utc_timestamp_now());
    std::error_code failure;
    // The main file goes first, so a failure here leaves it and its companions together under
    // their old names.
    fs::rename(file, aside, failure);
    if (failure) {
        error = fmt::format("cannot rename {} to {}: {}", file.string(), aside.string(), failure.message());
        return std::nullopt;
    }
    // A log or index left beside the bad file belongs to it; beside a fresh file it would be
    // replayed into the wrong database.
    for (std::string_view suffix : companion_suffixes) {
        const fs::path companion = with_suffix(file, suffix);
        std::error_code ignored;
        if (!fs::exists(fs::symlink_status(companion, ignored))) continue;
        if (fs::exists(fs::symlink_status(with_suffix(aside, suffix), ignored))) continue;  // its own went first
        fs::rename(companion, with_suffix(aside, suffix), failure);
        if (failure) {
            // By now the main file has its new name and is not put back, so the message reports
            // both the move that worked and the one that failed.
            error = fmt::format("moved {} to {} but cannot move {} beside it: {}", file.string(), aside.string(),
                                companion.string(), failure.message());
            return std::nullopt;
        }
    }
    return aside;
}

}  // namespace eng
