#pragma once
// Shared set-up of the fuzz targets: quiet logs that never grow, and a scratch assets folder.
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

#include "platform/log.hpp"

namespace fuzz {

inline void quiet() {
    eng::Log::set_echo(false);
    eng::Log::clear();
}

// The shipped assets, so that templates named by an input and materials resolve as in the game.
inline std::filesystem::path shipped_assets() { return std::filesystem::path(TR_SOURCE_DIR) / "assets"; }

// A folder of this process for files a target must write to read them back.
inline const std::filesystem::path& scratch() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("tr-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

inline void write(const std::filesystem::path& file, std::string_view text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace fuzz
