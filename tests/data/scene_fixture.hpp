/*
 * Creates a folder with a random name under the system's temporary directory, with the two
 * subfolders that scene and tmpl write into, and removes the whole tree when the object goes. A
 * write replaces the file and keeps line ends as given.
 */
#pragma once
// A throw-away assets folder with scene, template and build-list files written by the test.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace testdata {

class AssetsFolder {
public:
    AssetsFolder() {
        std::random_device rd;
        root_ = std::filesystem::temp_directory_path() / ("tr-assets-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(root_ / "scenes");
        std::filesystem::create_directories(root_ / "templates");
    }
    ~AssetsFolder() {
        std::error_code ec;
        // The error_code form does not throw on a file system error, which matters in a
        // destructor.
        std::filesystem::remove_all(root_, ec);
    }
    AssetsFolder(const AssetsFolder&) = delete;
    AssetsFolder& operator=(const AssetsFolder&) = delete;

    const std::filesystem::path& root() const { return root_; }
    void write(const std::string& relative, const std::string& text) const {
        std::ofstream(root_ / relative, std::ios::binary) << text;
    }
    void scene(const std::string& name, const std::string& text) const { write("scenes/" + name + ".json", text); }
    void tmpl(const std::string& name, const std::string& text) const { write("templates/" + name + ".json", text); }

private:
    std::filesystem::path root_;
};

}  // namespace testdata
