/*
 * Answers from the disk where the path exists there and from an SDL stream where it does not. A
 * path found on disk goes to the folder reader for its kind and stamp; for the rest, a stream that
 * opens is what counts as a file. Reading uses a stream in both cases, and its unique_ptr closes
 * it on every return.
 */
#include "app/window/sdl_file_source.hpp"

#include <SDL.h>

#include <memory>

namespace app::window {

namespace {

using Stream = std::unique_ptr<SDL_RWops, decltype(&SDL_RWclose)>;

Stream open_stream(const std::filesystem::path& file) { return {SDL_RWFromFile(file.string().c_str(), "rb"), &SDL_RWclose}; }

bool on_disk(const std::filesystem::path& file) {
    std::error_code ec;
    // The error_code overload reports a failed check as false instead of throwing, so the path is
    // then tried as a stream.
    return std::filesystem::exists(file, ec);
}

}  // namespace

bool SdlFiles::read(const std::filesystem::path& file, std::string& bytes, std::string& error) const {
    // A folder opens as a stream on some systems and then fails every read.
    if (on_disk(file) && !folder_.is_file(file)) {
        error = "is not a file";
        return false;
    }
    Stream in = open_stream(file);
    if (!in) {
        error = std::string("cannot be read: ") + SDL_GetError();
        return false;
    }
    bytes.clear();
    const Sint64 size = SDL_RWsize(in.get());
    if (size > 0) bytes.reserve(static_cast<std::size_t>(size));
    char chunk[1 << 16];
    for (;;) {
        const size_t got = SDL_RWread(in.get(), chunk, 1, sizeof chunk);
        if (got == 0) break;
        bytes.append(chunk, got);
    }
    // A read of 0 bytes can mean the end or a failure, so the count decides. A negative size is
    // unknown and skips the check.
    if (size >= 0 && bytes.size() != static_cast<std::size_t>(size)) {
        error = "cannot be read to its end";
        return false;
    }
    return true;
}

bool SdlFiles::is_file(const std::filesystem::path& file) const {
    if (on_disk(file)) return folder_.is_file(file);
    return static_cast<bool>(open_stream(file));
}

std::optional<eng::FileStamp> SdlFiles::stamp(const std::filesystem::path& file) const {
    if (on_disk(file)) return folder_.stamp(file);
    Stream in = open_stream(file);
    if (!in) return std::nullopt;
    const Sint64 size = SDL_RWsize(in.get());
    return eng::FileStamp{size > 0 ? static_cast<std::uintmax_t>(size) : 0, 0};
}

std::vector<std::string> SdlFiles::list(const std::filesystem::path& folder) const { return folder_.list(folder); }

}  // namespace app::window
