/*
 * Loads the whole file into memory, walks its chunks to note the format fields and where the
 * samples lie, and then converts the samples to signed 16-bit. The format is checked only once the
 * walk is over, so the format and data chunks may come in either order.
 */
#include "platform/file_source.hpp"
#include "wav_reader.hpp"

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace eng {

namespace {
// Bytes are read lowest first. The top one is widened to unsigned before the shift, which as an
// int could reach the sign bit.
std::uint32_t u32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t u16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
}  // namespace

std::shared_ptr<AudioClip> WavReader::read(const std::filesystem::path& file, const std::string& shown, std::string& error) {
    std::string text, unread;
    if (!asset_files()->read(file, text, unread)) {
        error = shown + " is missing";
        return nullptr;
    }
    const std::vector<unsigned char> bytes(text.begin(), text.end());
    auto fail = [&](const std::string& problem) -> std::shared_ptr<AudioClip> {
        error = shown + ": " + problem;
        return nullptr;
    };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return fail("not a RIFF WAVE file");
    int format = 0, channels = 0, rate = 0, bits = 0;
    const unsigned char* data = nullptr;
    std::size_t data_size = 0;
    // Each round starts on a chunk header, a 4-byte tag and a 4-byte size; fewer than 8 bytes left
    // at the end are ignored.
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const unsigned char* chunk = bytes.data() + at;
        const std::size_t size = u32(chunk + 4);
        // The sample loops further down rely on this check to stay inside bytes.
        if (at + 8 + size > bytes.size()) return fail("chunk \"" + std::string(chunk, chunk + 4) + "\" runs past the end of the file");
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16) return fail("format chunk too short");
            format = u16(chunk + 8);
            channels = u16(chunk + 10);
            rate = static_cast<int>(u32(chunk + 12));
            bits = u16(chunk + 22);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            data = chunk + 8;
            data_size = size;
        }
        // Chunks are padded to an even length that size leaves out: a 5-byte chunk advances by 8 +
        // 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    if (format == 0) return fail("no format chunk");
    if (format != 1) return fail("format " + std::to_string(format) + " is not PCM");
    if (channels != 1 && channels != 2) return fail(std::to_string(channels) + " channels (1 or 2 are played)");
    if (bits != 8 && bits != 16) return fail(std::to_string(bits) + "-bit samples (8 or 16 are played)");
    if (rate <= 0) return fail("sample rate 0");
    if (!data) return fail("no data chunk");

    auto clip = std::make_shared<AudioClip>();
    clip->sample_rate = rate;
    clip->channels = channels;
    if (bits == 16) {
        clip->samples.resize(data_size / 2);
        for (std::size_t i = 0; i < clip->samples.size(); ++i)
            clip->samples[i] = static_cast<std::int16_t>(u16(data + i * 2));
    } else {
        // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
        // 32512.
        clip->samples.resize(data_size);
        for (std::size_t i = 0; i < data_size; ++i)
            clip->samples[i] = static_cast<std::int16_t>((static_cast<int>(data[i]) - 128) * 256);
    }
    // Drops an incomplete last frame: 7 stereo samples become 6.
    clip->samples.resize(clip->samples.size() - clip->samples.size() % static_cast<std::size_t>(channels));
    return clip;
}

}  // namespace eng
