#pragma once
// Scenes and templates from JSON files: assets/scenes/<name>.json, assets/templates/<name>.json
// and the build list assets/build_list.json.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/document_builder.hpp"
#include "platform/file_source.hpp"
#include "platform/world.hpp"

namespace eng::data {

class JsonTemplate;
class BuildListScenes;

// Reads assets/build_list.json ({"scenes": ["Splash", "MainMenu", ...]}); empty, with the
// problems in `errors`, when it cannot be used: an entry that is no usable scene name (a path,
// control characters), is listed twice or names no file under scenes/ refuses the whole list,
// since every later index would name another scene.
std::vector<std::string> read_build_list(const std::filesystem::path& assets_root, const std::string& shown_root,
                                         std::vector<std::string>& errors);
// The same check, but every entry that is a string comes back, usable or not, so a checker can
// go on to the scenes that are there.
std::vector<std::string> read_build_list_entries(const std::filesystem::path& assets_root,
                                                 const std::string& shown_root, std::vector<std::string>& errors);

class JsonSceneSource : public SceneSource,
                        public TemplateLibrary,
                        public TemplateDocuments,
                        public std::enable_shared_from_this<JsonSceneSource> {
public:
    // `shown_root` is how messages name the folder ("assets/scenes/MainMenu.json").
    explicit JsonSceneSource(std::filesystem::path assets_root, std::string shown_root = "assets");
    ~JsonSceneSource() override;

    // Scene rules see the objects that this world keeps alive from earlier scenes.
    void set_world(World* world) { world_ = world; }

    std::unique_ptr<PreparedScene> prepare(std::string_view scene_name, std::vector<std::string>& errors) override;
    // Templates are read and checked once, on first use.
    TemplateRef find_template(std::string_view name, std::vector<std::string>& errors) override;
    // The merged tree of a template that a file extends or places; refuses cycles.
    std::shared_ptr<const SceneDocument> template_document(std::string_view name, std::string& why,
                                                           std::vector<std::string>& errors) override;

    std::vector<std::string> template_names() const;  // the files under templates/
    std::string scene_file(std::string_view scene_name) const;
    std::string template_file(std::string_view template_name) const;

    // A plain file name: not empty, no folder separator, not "." or "..".
    static bool valid_name(std::string_view name);

private:
    struct CachedTemplate {
        std::shared_ptr<JsonTemplate> tmpl;  // null when refused
        std::vector<std::string> errors;
        bool checking = false;
    };

    std::filesystem::path root_;
    std::string shown_root_;
    World* world_ = nullptr;
    std::map<std::string, CachedTemplate, std::less<>> templates_;
    std::vector<std::string> reading_;  // templates whose files are being read, outermost first
    // The last scenes read, each with the stamp of its file: a restart or the next level reads
    // the same file again, so it is parsed and merged once while it stays unchanged. Only files
    // read without a problem are kept; every check still runs on each prepare.
    struct ReadScene {
        std::string name;
        FileStamp stamp;
        std::shared_ptr<const SceneDocument> doc;
    };
    static constexpr std::size_t kept_scenes = 2;
    std::shared_ptr<const SceneDocument> kept_scene(const std::string& name, const std::filesystem::path& disk) const;
    std::vector<ReadScene> read_scenes_;  // newest first
    // The other scenes of the build list as the last checks built them (a shop compares itself
    // with every level), kept until one of their files changes.
    std::unique_ptr<BuildListScenes> others_;
};

}  // namespace eng::data
