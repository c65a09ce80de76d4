#pragma once
// The other scenes of the build list, built on demand for rules that compare scenes, and kept
// for later checks while the build list and every listed scene file stay as they were.
#include <filesystem>
#include <optional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_source.hpp"
#include "platform/validation.hpp"
#include "platform/world.hpp"

namespace eng::data {

class BuildListScenes : public SceneLookup {
public:
    // `current` is the scene being checked: it is never built again here.
    BuildListScenes(SceneSource& source, const std::filesystem::path& assets_root, const std::string& shown_root,
                    std::string current);
    ~BuildListScenes() override;

    // The next check's scene, for a lookup kept between checks.
    void set_current(std::string current) { current_ = std::move(current); }
    // False once the build list or one of its scene files changed on disk (written, replaced,
    // removed or added) since this lookup was made: what it built may no longer be what they say.
    bool up_to_date() const;
    // True while a scene is being prepared for a comparison: that nested check gets a lookup of
    // its own, which compares nothing.
    static bool inside_lookup();

    const std::vector<std::string>& scene_names() const override { return names_; }
    const SceneCheck* scene(std::string_view name) override;
    std::vector<const GameObject*> template_objects(const Template& tmpl) override;

private:
    // Objects created since `first`, in creation order.
    std::vector<const GameObject*> objects_since(std::size_t first) const;

    // What each file looked like when the lookup was made: its size and write time, or absent.
    struct FileStamp {
        std::filesystem::path path;
        std::optional<eng::FileStamp> version;  // none while the file is missing
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp stamp(std::filesystem::path path);

    SceneSource& source_;
    std::vector<FileStamp> stamps_;
    std::vector<std::string> names_;
    std::string current_;
    std::unique_ptr<World> world_;  // made on first use: most checks never ask
    std::map<std::string, std::unique_ptr<SceneCheck>, std::less<>> scenes_;
    // One instance per template (by address and name), built on first use.
    std::map<std::pair<const Template*, std::string>, std::vector<const GameObject*>> template_objects_;
};

}  // namespace eng::data
