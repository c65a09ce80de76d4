#pragma once
// Scenes built by code for navigation tests: each scene is a function that creates objects.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/navigation.hpp"
#include "platform/world.hpp"
#include "support/code_scenes.hpp"

namespace nav_test {

using SceneBuilder = std::function<void(eng::World&)>;

using test_support::CodeScenes;

inline eng::NavSurface& add_ground(eng::World& world, eng::vec3 size, eng::vec3 position = {0, 0, 0}) {
    auto& ground = world.create_object("Ground");
    ground.transform().set_position(position - eng::vec3(0, size.y * 0.5f, 0));  // top face at position.y
    auto& surface = ground.add_component<eng::NavSurface>();
    surface.size = size;
    return surface;
}

inline eng::NavObstacle& add_obstacle(eng::World& world, eng::vec3 position, eng::vec3 size) {
    auto& wall = world.create_object("Wall");
    wall.transform().set_position(position);
    auto& obstacle = wall.add_component<eng::NavObstacle>();
    obstacle.size = size;
    return obstacle;
}

// A fresh directory under the system's temporary folder, removed with the object.
class TempDir {
public:
    explicit TempDir(const std::string& name)
        : path_(std::filesystem::temp_directory_path() / ("tr_nav_" + name + "_" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace nav_test
