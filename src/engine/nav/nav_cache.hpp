#pragma once
// Baked navigation meshes on disk, one file per content key, so the next load of the same
// geometry reads the mesh instead of baking it again.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace eng {

class FileSource;

class NavMeshCache {
public:
    // The files are read through `files` (the asset source for the shipped meshes), else from
    // the machine's folders; they are always written to the machine's folders.
    explicit NavMeshCache(std::filesystem::path dir, std::shared_ptr<const FileSource> files = nullptr);

    std::filesystem::path file_for(std::uint64_t key) const;
    // Nothing when there is no file for the key; a damaged file reads as nothing and is
    // reported in `problem` (the caller bakes again and overwrites it).
    std::optional<std::vector<unsigned char>> load(std::uint64_t key, std::string& problem) const;
    // Written to a temporary file first, so a crash never leaves half a mesh under the key.
    bool store(std::uint64_t key, const std::vector<unsigned char>& tile, std::string& problem) const;

private:
    std::filesystem::path dir_;
    std::shared_ptr<const FileSource> files_;
};

}  // namespace eng
