#pragma once
// PNG pictures (the generated textures of assets/models/textures/) as OpenGL textures, loaded
// once each through stb_image, repeating and mipmapped. The pictures stay in memory (the
// game's are a few kilobytes each), so a lost context gets its textures back without a read.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace app::window {

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // top row first
};

// False with `error` naming the file when it cannot be read as a picture.
bool read_picture(const std::filesystem::path& file, Picture& out, std::string& error);

class TextureCache {
public:
    TextureCache() = default;
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The texture of the file, loaded on first use; 0 (with one warning per file) when it
    // cannot be read, so the surface is drawn in its plain colour.
    unsigned get(const std::filesystem::path& file);
    // Frees every texture; each is uploaded again from its picture at its next get().
    void release_gpu();

private:
    struct Entry {
        Picture bottom_up;  // rows as textures read them, bottom first; empty when unreadable
        unsigned id = 0;
    };
    static unsigned upload(const Picture& bottom_up);
    std::map<std::filesystem::path, Entry> textures_;
};

}  // namespace app::window
