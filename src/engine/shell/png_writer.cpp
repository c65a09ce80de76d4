/*
 * Encodes an RGBA image as an uncompressed PNG. Each row gets a filter byte, the rows are wrapped
 * in a zlib stream of stored blocks, and the result goes into chunks that each end in a CRC.
 * encode_png works in memory and returns no bytes for an image whose size and pixel count
 * disagree; write_png saves the bytes and returns an error text, empty on success.
 */
#include "engine/shell/png_writer.hpp"

#include <array>
#include <fstream>

namespace eng {

namespace {

// Built on the first call and then shared; initialising a local static is thread-safe. Entry n is
// the remainder of byte n after eight shifts with the bit-reversed polynomial.
const std::array<std::uint32_t, 256>& crc_table() {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// High byte first, as PNG wants: 258 becomes 0, 0, 1, 2.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void put_chunk(std::vector<std::uint8_t>& out, const char type[4], const std::vector<std::uint8_t>& data) {
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    // Taken after the length is written, because the CRC covers the type and data but not the
    // length.
    std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put_u32(out, crc32(out.data() + start, out.size() - start));
}

}  // namespace

// The value is inverted on the way in and out, so the result for one piece can be passed as crc to
// carry on with the next.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc) {
    const auto& table = crc_table();
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xff] ^ (crc >> 8);
    return ~crc;
}

std::uint32_t adler32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t a = 1, b = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // Reducing by 65521 keeps both sums within 16 bits, so they pack into one word without
        // overlap. The single byte 1 gives a = 2, b = 2 and the result 0x00020002.
        a = (a + data[i]) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

std::vector<std::uint8_t> encode_png(const RgbaImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4)
        return {};
    // Each row gets filter byte 0 (none) in front.
    const std::size_t row = static_cast<std::size_t>(image.width) * 4;
    std::vector<std::uint8_t> raw;
    raw.reserve((row + 1) * image.height);
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0);
        auto first = image.pixels.begin() + static_cast<std::ptrdiff_t>(y * row);
        raw.insert(raw.end(), first, first + static_cast<std::ptrdiff_t>(row));
    }

    std::vector<std::uint8_t> z = {0x78, 0x01};  // deflate, 32 KiB window, no preset dictionary
    constexpr std::size_t max_block = 65535;
    std::size_t pos = 0;
    // A stored block holds at most 65535 bytes, so larger images are split. A 100 by 200 image has
    // 401 * 200 = 80200 raw bytes: one block of 65535, then a last one of 14665.
    do {
        std::size_t len = std::min(max_block, raw.size() - pos);
        bool last = pos + len == raw.size();
        z.push_back(last ? 1 : 0);  // BFINAL, BTYPE 00 (stored)
        // Deflate wants the length low byte first, followed by its ones' complement as a check.
        z.push_back(static_cast<std::uint8_t>(len));
        z.push_back(static_cast<std::uint8_t>(len >> 8));
        z.push_back(static_cast<std::uint8_t>(~len));
        z.push_back(static_cast<std::uint8_t>(~len >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos), raw.begin() + static_cast<std::ptrdiff_t>(pos + len));
        pos += len;
    } while (pos < raw.size());
    // The checksum covers the raw rows, not the block headers, and is stored high byte first,
    // unlike the block lengths.
    put_u32(z, adler32(raw.data(), raw.size()));

    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> header;
    put_u32(header, static_cast<std::uint32_t>(image.width));
    put_u32(header, static_cast<std::uint32_t>(image.height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, filter 0, no interlace
    put_chunk(out, "IHDR", header);
    put_chunk(out, "IDAT", z);
    put_chunk(out, "IEND", {});
    return out;
}

std::string write_png(const std::filesystem::path& file, const RgbaImage& image) {
    auto bytes = encode_png(image);
    if (bytes.empty()) return file.string() + ": the image has no pixels or the wrong number of them";
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return file.parent_path().string() + ": " + ec.message();
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return file.string() + ": cannot be opened for writing";
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closed before the last test, so that an error in writing out buffered bytes is still
    // reported.
    out.close();
    if (!out) return file.string() + ": writing failed";
    return {};
}

}  // namespace eng
