#include "engine/data/scene_lookup.hpp"

#include <algorithm>

#include "engine/data/json_scene_source.hpp"
#include "platform/file_source.hpp"

namespace eng::data {

namespace {
// A scene built for a comparison runs no comparisons of its own, so two scenes that compare
// themselves with each other never build each other without end.
thread_local int lookup_depth = 0;
}  // namespace

BuildListScenes::BuildListScenes(SceneSource& source, const std::filesystem::path& assets_root,
                                 const std::string& shown_root, std::string current)
    : source_(source), current_(std::move(current)) {
    std::vector<std::string> errors;  // the build list reports its own problems where it is read
    // Every listed name, so a missing scene does not hide the others from the comparisons.
    names_ = read_build_list_entries(assets_root, shown_root, errors);
    stamps_.push_back(stamp(assets_root / "build_list.json"));
    for (const std::string& name : names_) stamps_.push_back(stamp(assets_root / "scenes" / (name + ".json")));
}

BuildListScenes::FileStamp BuildListScenes::stamp(std::filesystem::path path) {
    FileStamp s;
    s.version = asset_files()->stamp(path);
    s.path = std::move(path);
    return s;
}

bool BuildListScenes::up_to_date() const {
    return std::all_of(stamps_.begin(), stamps_.end(), [](const FileStamp& s) { return stamp(s.path) == s; });
}

bool BuildListScenes::inside_lookup() { return lookup_depth > 0; }

BuildListScenes::~BuildListScenes() = default;

std::vector<const GameObject*> BuildListScenes::objects_since(std::size_t first) const {
    std::vector<const GameObject*> out;
    const auto& all = world_->objects();
    for (std::size_t i = first; i < all.size(); ++i) out.push_back(all[i].get());
    return out;
}

const SceneCheck* BuildListScenes::scene(std::string_view name) {
    if (lookup_depth > 0 || name == current_) return nullptr;
    if (std::find(names_.begin(), names_.end(), name) == names_.end()) return nullptr;
    if (auto it = scenes_.find(name); it != scenes_.end()) return it->second.get();

    auto& slot = scenes_[std::string(name)];
    ++lookup_depth;
    std::vector<std::string> errors;
    auto prepared = source_.prepare(name, errors);
    --lookup_depth;
    if (!prepared) return nullptr;
    if (!world_) world_ = std::make_unique<World>();

    auto check = std::make_unique<SceneCheck>();
    check->scene_name = std::string(name);
    std::size_t first = world_->objects().size();
    {
        World::CreationBatch batch(*world_);
        prepared->build(*world_);
        // Held inactive before the batch closes, so that nothing of the scene ever runs.
        for (std::size_t i = first; i < world_->objects().size(); ++i) {
            GameObject& o = *world_->objects()[i];
            if (!o.transform().parent() && o.active_self()) {
                o.set_active(false);
                check->held_inactive.push_back(&o);
            }
        }
    }
    check->objects = objects_since(first);
    slot = std::move(check);
    return slot.get();
}

std::vector<const GameObject*> BuildListScenes::template_objects(const Template& tmpl) {
    auto key = std::make_pair(&tmpl, tmpl.name());
    if (auto it = template_objects_.find(key); it != template_objects_.end()) return it->second;
    if (!world_) world_ = std::make_unique<World>();
    std::size_t first = world_->objects().size();
    {
        World::CreationBatch batch(*world_);
        tmpl.build(*world_).set_active(false);
    }
    return template_objects_[key] = objects_since(first);
}

}  // namespace eng::data
