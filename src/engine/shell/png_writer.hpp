#pragma once
// PNG files from RGBA pixels, with uncompressed ("stored") deflate blocks so no compression
// library is needed; screenshots are rare and their size does not matter.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace eng {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4 bytes, top row first
};

// The whole file in memory; empty when the image is inconsistent.
std::vector<std::uint8_t> encode_png(const RgbaImage& image);

// "" on success, else the problem with the path.
std::string write_png(const std::filesystem::path& file, const RgbaImage& image);

std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0);
std::uint32_t adler32(const std::uint8_t* data, std::size_t size);

}  // namespace eng
