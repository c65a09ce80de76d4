#pragma once
// Scenes built in code for game tests.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/world.hpp"

class CodeScenes : public eng::SceneSource {
public:
    using Builder = std::function<void(eng::World&)>;

    void add(std::string name, Builder builder) {
        order_.push_back(name);
        builders_[std::move(name)] = std::move(builder);
    }
    // Sets the build list (in the order added) and the source on the world.
    static void install(const std::shared_ptr<CodeScenes>& scenes, eng::World& world) {
        world.set_build_list(scenes->order_);
        world.set_scene_source(scenes);
    }

    std::unique_ptr<eng::PreparedScene> prepare(std::string_view name, std::vector<std::string>& errors) override {
        auto it = builders_.find(std::string(name));
        if (it == builders_.end()) {
            errors.push_back("no scene " + std::string(name));
            return nullptr;
        }
        struct Prepared : eng::PreparedScene {
            Builder fn;
            void build(eng::World& w) override { fn(w); }
        };
        auto p = std::make_unique<Prepared>();
        p->fn = it->second;
        return p;
    }

private:
    std::map<std::string, Builder> builders_;
    std::vector<std::string> order_;
};
