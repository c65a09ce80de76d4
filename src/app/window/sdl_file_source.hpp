#pragma once
// The asset source of the game's executable: SDL's file streams, which read a relative path from
// the app package on a phone and from the working folder on a desktop. SDL 2 cannot list a folder
// or tell when a file was written, so on a desktop those answers come from the folder itself; a
// file with no folder behind it has its size for a stamp and lists nothing.
#include "platform/file_source.hpp"

namespace app::window {

class SdlFiles : public eng::FileSource {
public:
    bool read(const std::filesystem::path& file, std::string& bytes, std::string& error) const override;
    bool is_file(const std::filesystem::path& file) const override;
    std::optional<eng::FileStamp> stamp(const std::filesystem::path& file) const override;
    std::vector<std::string> list(const std::filesystem::path& folder) const override;

private:
    eng::FolderFiles folder_;
};

}  // namespace app::window
