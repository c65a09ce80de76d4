#pragma once
// Moving a store file that cannot be read out of the way, so a fresh store can start in its
// place while the bad file stays on disk for whoever wants to look at it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

// The current UTC time as "YYYYMMDDTHHMMSSZ".
std::string utc_timestamp_now();

// "<file>.corrupt-<timestamp>", or with "-1", "-2", ... appended when that name (or its WAL
// companions) is already taken.
std::filesystem::path corrupt_aside_path(const std::filesystem::path& file, std::string_view utc_timestamp);

// Renames `file`, and its "-wal" and "-shm" companions if present, to corrupt_aside_path(file, now).
// Returns the new name of `file`, or nothing with `error` set; never deletes or overwrites a file.
std::optional<std::filesystem::path> move_store_aside(const std::filesystem::path& file, std::string& error);

}  // namespace eng
