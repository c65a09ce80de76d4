#pragma once
// Scenes built in code for tests: each scene is a function that creates its objects.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/world.hpp"

namespace test_support {

class CodeScenes : public eng::SceneSource {
public:
    using Builder = std::function<void(eng::World&)>;
    std::map<std::string, Builder, std::less<>> scenes;

    // Adds a scene at the end of the build list that install() sets.
    void add(std::string name, Builder builder) {
        order_.push_back(name);
        scenes[std::move(name)] = std::move(builder);
    }
    // Sets the build list (scenes in the order added) and the source on the world.
    static void install(const std::shared_ptr<CodeScenes>& source, eng::World& world) {
        world.set_build_list(source->order_);
        world.set_scene_source(source);
    }

    std::unique_ptr<eng::PreparedScene> prepare(std::string_view name, std::vector<std::string>& errors) override {
        auto it = scenes.find(name);
        if (it == scenes.end()) {
            errors.push_back("no scene named \"" + std::string(name) + "\"");
            return nullptr;
        }
        struct Prepared : eng::PreparedScene {
            Builder fill;
            void build(eng::World& world) override { fill(world); }
        };
        auto prepared = std::make_unique<Prepared>();
        prepared->fill = it->second;
        return prepared;
    }

private:
    std::vector<std::string> order_;
};

}  // namespace test_support
