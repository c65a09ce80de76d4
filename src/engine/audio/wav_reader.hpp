#pragma once
// Reads RIFF WAVE files of 8- or 16-bit PCM, mono or stereo, into a clip.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/audio.hpp"

namespace eng {

class WavReader {
public:
    // Null with `error` naming the file and the problem.
    static std::shared_ptr<AudioClip> read(const std::filesystem::path& file, const std::string& shown_name,
                                           std::string& error);
};

}  // namespace eng
