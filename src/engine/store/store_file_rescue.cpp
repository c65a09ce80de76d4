#include "engine/store/store_file_rescue.hpp"

#include <ctime>
#include <system_error>

#include <fmt/format.h>

namespace eng {
namespace {

namespace fs = std::filesystem;

fs::path with_suffix(const fs::path& file, std::string_view suffix) {
    fs::path result = file;
    result += std::string(suffix);
    return result;
}

constexpr std::string_view companion_suffixes[] = {"-wal", "-shm"};

bool name_taken(const fs::path& candidate) {
    std::error_code ignored;
    if (fs::exists(fs::symlink_status(candidate, ignored))) return true;
    for (std::string_view suffix : companion_suffixes)
        if (fs::exists(fs::symlink_status(with_suffix(candidate, suffix), ignored))) return true;
    return false;
}

}  // namespace

std::string utc_timestamp_now() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

fs::path corrupt_aside_path(const fs::path& file, std::string_view utc_timestamp) {
    const fs::path base = with_suffix(file, fmt::format(".corrupt-{}", utc_timestamp));
    if (!name_taken(base)) return base;
    for (int counter = 1;; ++counter) {
        fs::path candidate = with_suffix(base, fmt::format("-{}", counter));
        if (!name_taken(candidate)) return candidate;
    }
}

std::optional<fs::path> move_store_aside(const fs::path& file, std::string& error) {
    const fs::path aside = corrupt_aside_path(file, utc_timestamp_now());
    std::error_code failure;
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
        fs::rename(companion, with_suffix(aside, suffix), failure);
        if (failure) {
            error = fmt::format("moved {} to {} but cannot move {} beside it: {}", file.string(), aside.string(),
                                companion.string(), failure.message());
            return std::nullopt;
        }
    }
    return aside;
}

}  // namespace eng
