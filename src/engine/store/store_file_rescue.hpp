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

// Renames `file`, and its "-wal" and "-shm" companions if present, to corrupt_aside_path(file, now)
// (or to `into`, where its log already went aside). Returns the new name of `file`, or nothing
// with `error` set; never deletes or overwrites a file.
std::optional<std::filesystem::path> move_store_aside(const std::filesystem::path& file, std::string& error,
                                                      const std::optional<std::filesystem::path>& into = {});

// What is wrong with the write-ahead log "<file>-wal", when it is there, not empty, and SQLite
// would not replay it (too short, no log header, an unknown version or page size, a header
// checksum that does not match); nothing for a sound log or none.
std::optional<std::string> write_ahead_log_problem(const std::filesystem::path& file);

// Renames "<file>-wal", and "<file>-shm" that indexes it, to corrupt_aside_path(file, now) with
// their suffixes, leaving `file` in place. Returns that aside name (the log is it plus "-wal"),
// or nothing with `error` set.
std::optional<std::filesystem::path> move_log_aside(const std::filesystem::path& file, std::string& error);

}  // namespace eng
