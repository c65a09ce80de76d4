/*
 * Turns PNG files into mipmapped OpenGL textures and remembers the outcome by path. A first
 * request reads and decodes the file, flips its rows, uploads them and stores both the pixels and
 * the texture id; later requests find the entry and answer from it. Failures are stored as well,
 * with an id of 0. Uploading needs the OpenGL context to be current.
 */
#include "app/window/texture_cache.hpp"

#include <epoxy/gl.h>
#include <fmt/format.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO_WARNINGS
#include <stb/stb_image.h>

#include <algorithm>

#include "app/window/gpu_objects.hpp"
#include "platform/file_source.hpp"
#include "platform/log.hpp"

namespace app::window {

bool read_picture(const std::filesystem::path& file, Picture& out, std::string& error) {
    std::string bytes, unread;
    if (!eng::asset_files()->read(file, bytes, unread)) {
        error = fmt::format("{}: {}", file.filename().string(), unread);
        return false;
    }
    int w = 0, h = 0, channels = 0;
    // The last argument asks for four channels whatever the file holds, so channels only reports
    // the file's own count and the size below uses 4: a 64 x 32 picture gives 8192 bytes.
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                            static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!pixels) {
        error = fmt::format("{}: {}", file.filename().string(), stbi_failure_reason());
        return false;
    }
    out.width = w;
    out.height = h;
    out.rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    stbi_image_free(pixels);
    return true;
}

TextureCache::~TextureCache() { release_gpu(); }

void TextureCache::release_gpu() {
    for (auto& [file, entry] : textures_) free_gpu_object(GpuKind::texture, entry.id);
}

unsigned TextureCache::upload(const Picture& bottom_up) {
    GLuint id = make_gpu_object(GpuKind::texture);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, bottom_up.width, bottom_up.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 bottom_up.rgba.data());
    // The minifying filter set below reads the mipmaps; without the full chain the texture would
    // be incomplete and sample as black.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);
    return id;
}

unsigned TextureCache::get(const std::filesystem::path& file) {
    if (auto it = textures_.find(file); it != textures_.end()) {
        Entry& entry = it->second;
        // Pixels without an id mean the texture has to be uploaded again. An unreadable file has
        // neither, so it returns 0 here without another read or warning.
        if (!entry.id && !entry.bottom_up.rgba.empty()) entry.id = upload(entry.bottom_up);
        return entry.id;
    }
    Picture picture;
    std::string error;
    Entry entry;
    if (read_picture(file, picture, error)) {
        // Texture coordinates run up from the bottom row; the picture's rows run down from the top.
        entry.bottom_up.width = picture.width;
        entry.bottom_up.height = picture.height;
        entry.bottom_up.rgba.resize(picture.rgba.size());
        // Bytes in a row. In a picture of height 3, row 0 is copied to row 2, row 1 stays and row
        // 2 goes to row 0.
        const std::size_t row = static_cast<std::size_t>(picture.width) * 4;
        for (int y = 0; y < picture.height; ++y)
            std::copy_n(picture.rgba.data() + static_cast<std::size_t>(y) * row, row,
                        entry.bottom_up.rgba.data() + static_cast<std::size_t>(picture.height - 1 - y) * row);
        entry.id = upload(entry.bottom_up);
    } else {
        eng::Log::machine(eng::LogLevel::warning, fmt::format("texture not loaded, drawn in plain colour: {}", error));
    }
    return textures_.emplace(file, std::move(entry)).first->second.id;
}

}  // namespace app::window
