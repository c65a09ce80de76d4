#pragma once
// The other scenes of the build list, built on demand for rules that compare scenes.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/validation.hpp"
#include "platform/world.hpp"

namespace eng::data {

class BuildListScenes : public SceneLookup {
public:
    // `current` is the scene being checked: it is never built again here.
    BuildListScenes(SceneSource& source, const std::filesystem::path& assets_root, const std::string& shown_root,
                    std::string current);
    ~BuildListScenes() override;

    const std::vector<std::string>& scene_names() const override { return names_; }
    const SceneCheck* scene(std::string_view name) override;
    std::vector<const GameObject*> template_objects(const Template& tmpl) override;

private:
    // Objects created since `first`, in creation order.
    std::vector<const GameObject*> objects_since(std::size_t first) const;

    SceneSource& source_;
    std::vector<std::string> names_;
    std::string current_;
    std::unique_ptr<World> world_;  // made on first use: most checks never ask
    std::map<std::string, std::unique_ptr<SceneCheck>, std::less<>> scenes_;
};

}  // namespace eng::data
