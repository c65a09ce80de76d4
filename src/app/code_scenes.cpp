// Scenes built in code until the scene files take over.
#include <fmt/format.h>

#include "app/code_scenes.hpp"

namespace app {

namespace {
// Supplies the splash and main menu scenes from code instead of from files. Installing gives the
// world the two scene names and a source; asked for one of them, the source returns an object that
// holds just the name, and its build step later creates the matching objects in the world.
class CodeScene : public eng::PreparedScene {
public:
    explicit CodeScene(std::string name) : name_(std::move(name)) {}
    void build(eng::World& world) override {
        if (name_ == "Splash") {
            world.create_object("Splash").add_component("splash");
        } else if (name_ == "MainMenu") {
            world.create_object("MainMenu");
            auto& keep = world.create_object("Persistent");
            keep.add_component("donotdestroyonload");
            keep.add_component("PlayerPrefManager");
        }
    }

private:
    std::string name_;
};

class CodeSceneSource : public eng::SceneSource {
public:
    std::unique_ptr<eng::PreparedScene> prepare(std::string_view name, std::vector<std::string>& errors) override {
        // A name added here also needs a branch in build, or its scene comes out empty.
        if (name == "Splash" || name == "MainMenu") return std::make_unique<CodeScene>(std::string(name));
        errors.push_back(fmt::format("no scene named \"{}\"", name));
        return nullptr;
    }
};
}  // namespace

void install_scenes(eng::World& world) {
    world.set_build_list({"Splash", "MainMenu"});
    world.set_scene_source(std::make_shared<CodeSceneSource>());
}

}  // namespace app
