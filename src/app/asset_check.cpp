#include "app/asset_check.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <ostream>
#include <set>

#include "engine/data/json_scene_source.hpp"
#include "platform/assets.hpp"
#include "platform/file_source.hpp"
#include "platform/log.hpp"

namespace app {

int check_assets(const std::filesystem::path& assets_root, std::ostream& out) {
    // Materials, clips and settings are found through the assets root, wherever the check runs from.
    eng::Assets::set_root(assets_root);
    std::vector<std::string> errors;
    // Every entry, so a bad one is named and the scenes that are there are still checked.
    auto scenes = eng::data::read_build_list_entries(assets_root, "assets", errors);
    auto source = std::make_shared<eng::data::JsonSceneSource>(assets_root);
    std::set<std::string> checked;
    for (const auto& scene : scenes) {
        if (!checked.insert(scene).second || !eng::data::JsonSceneSource::valid_name(scene) ||
            !eng::asset_files()->is_file(assets_root / "scenes" / (scene + ".json")))
            continue;  // the build list's own problem, already named
        source->prepare(scene, errors);
    }
    auto templates = source->template_names();
    for (auto& name : templates) {
        std::vector<std::string> template_errors;
        source->find_template(name, template_errors);
        // A template that a scene names already reported its problems.
        for (auto& e : template_errors)
            if (std::find(errors.begin(), errors.end(), e) == errors.end()) errors.push_back(e);
    }
    for (auto& e : errors) out << e << '\n';
    if (!errors.empty()) {
        out << fmt::format("{} problem{} in the assets\n", errors.size(), errors.size() == 1 ? "" : "s");
        return 1;
    }
    out << fmt::format("assets are valid: {} scenes, {} templates\n", scenes.size(), templates.size());
    return 0;
}

bool install_scene_files(eng::World& world, const std::filesystem::path& assets_root) {
    std::vector<std::string> errors;
    auto scenes = eng::data::read_build_list(assets_root, "assets", errors);
    for (auto& e : errors) eng::Log::error(e);
    auto source = std::make_shared<eng::data::JsonSceneSource>(assets_root);
    source->set_world(&world);
    // Done even after errors; Game::boot refuses an empty list.
    world.set_build_list(std::move(scenes));
    world.set_scene_source(source);
    return errors.empty();
}

}  // namespace app
