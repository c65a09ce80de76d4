/*
 * Serves scenes and templates from JSON files under one asset root, and reads the build list that
 * names the scenes. prepare takes a scene from its kept documents or reads it, checks it, and
 * returns an object whose build creates the scene later. Templates are loaded on demand by
 * find_template, which remembers results and refusals by name. The source passes itself to the
 * reader and the checks as the template library, so loading one file can lead back into these
 * methods; the reading_ list and the checking flag keep such nested calls from looping.
 */
#include "platform/file_source.hpp"
#include "engine/data/json_scene_source.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <nlohmann/json.hpp>

#include "engine/data/json_reader.hpp"
#include "engine/data/json_template.hpp"
#include "engine/data/scene_lookup.hpp"
#include "platform/log.hpp"
#include "platform/registration.hpp"

namespace eng::data {

namespace {

// A checked scene waiting to be built. It shares ownership of the document, so the source may drop
// its kept copy before build runs.
class PreparedJsonScene : public PreparedScene {
public:
    PreparedJsonScene(std::shared_ptr<const SceneDocument> doc, std::weak_ptr<TemplateLibrary> library,
                      TemplateLibrary* fallback)
        : doc_(std::move(doc)), library_(std::move(library)), fallback_(fallback) {}

    // prepare has already run the rules, so a problem met here is logged and the build carries on.
    // Locking the weak pointer keeps the library alive during the call. If there is nothing to
    // lock, as with a source not owned by a shared_ptr, the plain pointer is used, and its owner
    // must still hold it.
    void build(World& world) override {
        std::vector<std::string> errors;
        auto library = library_.lock();
        build_document(world, *doc_, library ? library.get() : fallback_, false, errors);
        for (auto& e : errors) Log::error(e);
    }

private:
    std::shared_ptr<const SceneDocument> doc_;
    std::weak_ptr<TemplateLibrary> library_;
    TemplateLibrary* fallback_;
};

// Without a world the list is empty, so scenes can still be checked. The pointers are borrowed
// from the world and must not be kept past the check.
std::vector<const GameObject*> kept_alive_objects(const World* world) {
    std::vector<const GameObject*> out;
    if (!world) return out;
    for (auto& o : world->objects())
        if (!o->destroyed() && world->is_kept_alive(*o)) out.push_back(o.get());
    return out;
}

}  // namespace

// Returns the listed names even when some of them are reported, so a caller can work with the
// rest; read_build_list is the strict form. A file that cannot be read or parsed, or has no scenes
// array, gives an empty list at once.
std::vector<std::string> read_build_list_entries(const std::filesystem::path& assets_root,
                                                 const std::string& shown_root, std::vector<std::string>& errors) {
    std::string shown = shown_root + "/build_list.json";
    const auto files = asset_files();
    std::string text, unread;
    if (!files->read(assets_root / "build_list.json", text, unread)) {
        errors.push_back(shown + ": cannot be read");
        return {};
    }
    nlohmann::json j;
    if (std::string error; !parse_json(text, j, error)) {
        errors.push_back(fmt::format("{}: {}", shown, error));
        return {};
    }
    // contains comes before j["scenes"] because operator[] on a non-const object would add the
    // missing key as null.
    if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array()) {
        errors.push_back(fmt::format("{}: /scenes: expected an array of scene names", shown));
        return {};
    }
    std::vector<std::string> names;
    std::size_t before = errors.size();
    const auto& scenes = j["scenes"];
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        if (!scenes[i].is_string()) {
            errors.push_back(fmt::format("{}: /scenes/{}: {}", shown, i, detail::expected("a string", scenes[i])));
            continue;
        }
        auto name = scenes[i].get<std::string>();
        // Quoted as JSON, so a control character shows as its escape, never raw in the log.
        const std::string quoted = nlohmann::json(name).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        // Each entry gets one message at most, and a name that fails valid_name is not made into a
        // path to look for.
        if (!JsonSceneSource::valid_name(name))
            errors.push_back(fmt::format("{}: /scenes/{}: {} is not a usable scene name", shown, i, quoted));
        else if (std::find(names.begin(), names.end(), name) != names.end())
            errors.push_back(fmt::format("{}: /scenes/{}: {} is listed twice", shown, i, quoted));
        else if (!files->is_file(assets_root / "scenes" / (name + ".json")))
            errors.push_back(fmt::format("{}: /scenes/{}: there is no {}/scenes/{}.json", shown, i, shown_root, name));
        // Reported names are added too, so a name whose file is missing is still recognised when
        // it is listed again.
        names.push_back(name);
    }
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "scenes") errors.push_back(fmt::format("{}: /{}: unknown key \"{}\"", shown, it.key(), it.key()));
    // Said only when nothing else was. A scenes array of [3] also leaves names empty, but its
    // entry has already been reported as not being a string.
    if (names.empty() && errors.size() == before) errors.push_back(shown + ": /scenes: the build list is empty");
    return names;
}

// All or nothing: one new error discards the names. Sizes are compared because the list may
// already hold errors from the caller.
std::vector<std::string> read_build_list(const std::filesystem::path& assets_root, const std::string& shown_root,
                                         std::vector<std::string>& errors) {
    const std::size_t before = errors.size();
    auto names = read_build_list_entries(assets_root, shown_root, errors);
    if (errors.size() != before) return {};
    return names;
}

// Files are opened under root_, while shown_root_ is how messages name the same place.
JsonSceneSource::JsonSceneSource(std::filesystem::path assets_root, std::string shown_root)
    : root_(std::move(assets_root)), shown_root_(std::move(shown_root)) {}

JsonSceneSource::~JsonSceneSource() = default;

// A name becomes one path component before .json, so separators, the two dot names, control
// characters and empty text are refused. Dots within a name, as in level.2, are accepted.
bool JsonSceneSource::valid_name(std::string_view name) {
    const bool has_control = std::any_of(name.begin(), name.end(), [](char c) {
        // Where char is signed, the UTF-8 byte 0xC3 is -61 and would count as below 0x20. As an
        // unsigned value it is 195 and passes.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
    return !name.empty() && !has_control && name.find('/') == std::string_view::npos &&
           name.find('\\') == std::string_view::npos && name != "." && name != "..";
}

std::string JsonSceneSource::scene_file(std::string_view scene_name) const {
    return fmt::format("{}/scenes/{}.json", shown_root_, scene_name);
}

std::string JsonSceneSource::template_file(std::string_view template_name) const {
    return fmt::format("{}/templates/{}.json", shown_root_, template_name);
}

// Null unless both the file's shape and the checks pass. A kept document saves only the reading:
// the checks run on each call that gets this far, since they also depend on the world and the
// templates.
std::unique_ptr<PreparedScene> JsonSceneSource::prepare(std::string_view scene_name, std::vector<std::string>& errors) {
    std::string shown = scene_file(scene_name);
    if (!valid_name(scene_name)) {
        errors.push_back(fmt::format("\"{}\" is not a usable scene name", scene_name));
        return nullptr;
    }
    const AssetPresenceMemo presence;
    const std::string name(scene_name);
    const std::filesystem::path disk = root_ / "scenes" / (name + ".json");
    std::shared_ptr<const SceneDocument> doc = kept_scene(name, disk);
    bool shape_ok = true;
    if (!doc) {
        // Taken before the read. If the file changes in between, the kept stamp is the older one,
        // and the next call sees a difference and reads again.
        const auto stamp = asset_files()->stamp(disk);
        auto read = std::make_shared<SceneDocument>();
        const std::size_t before = errors.size();
        // A file whose shape is wrong is still built in the check, so one pass names every problem.
        shape_ok = read_document(shown, disk.string(), name, DocumentKind::scene, *read, errors, this);
        // Without an object at the root there is nothing to build, so the checks are skipped.
        if (!read->root.is_object()) return nullptr;
        // One entry per name, newest read first, and the oldest read drops off past kept_scenes.
        // Only a read without errors is kept, because a later hit would not repeat its messages.
        std::erase_if(read_scenes_, [&](const ReadScene& r) { return r.name == name; });
        if (shape_ok && errors.size() == before && stamp) {
            read_scenes_.insert(read_scenes_.begin(), ReadScene{name, *stamp, read});
            if (read_scenes_.size() > kept_scenes) read_scenes_.pop_back();
        }
        doc = std::move(read);
    }
    std::unique_ptr<BuildListScenes> nested;
    BuildListScenes* others = nullptr;
    // A call from inside a lookup gets a lookup of its own that lasts until return. The other
    // branch may replace others_ or change its current scene, which would disturb the lookup still
    // in progress.
    if (BuildListScenes::inside_lookup()) {
        nested = std::make_unique<BuildListScenes>(*this, root_, shown_root_, std::string(scene_name));
        others = nested.get();
    } else {
        if (!others_ || !others_->up_to_date())
            others_ = std::make_unique<BuildListScenes>(*this, root_, shown_root_, std::string(scene_name));
        // A reused lookup still carries the scene name of an earlier call, so the name is set
        // before each use.
        others_->set_current(std::string(scene_name));
        others = others_.get();
    }
    bool checks_ok = check_document(*doc, this, true, kept_alive_objects(world_), errors, others);
    // check_document counts only errors it adds itself, so a wrong shape found while reading needs
    // its own test.
    if (!shape_ok || !checks_ok) return nullptr;
    return std::make_unique<PreparedJsonScene>(doc, weak_from_this(), this);
}

// Null tells prepare to read the file: the name is not kept, the stamp differs, or a template the
// scene is based on has lost its file.
std::shared_ptr<const SceneDocument> JsonSceneSource::kept_scene(const std::string& name,
                                                                 const std::filesystem::path& disk) const {
    auto it = std::find_if(read_scenes_.begin(), read_scenes_.end(), [&](const ReadScene& r) { return r.name == name; });
    if (it == read_scenes_.end() || asset_files()->stamp(disk) != it->stamp) return nullptr;
    // A template file that went since is named by a fresh read, as the first read would have.
    std::set<const SceneDocument*> asked;
    // insert gives true only the first time a base document is met, so a template used many times
    // costs one file test.
    for (const auto& base : it->doc->bases)
        if (asked.insert(base.get()).second && !asset_file_exists(root_ / "templates" / (base->name + ".json")))
            return nullptr;
    return it->doc;
}

// The entry made by the first call answers later ones, and the errors of a refused template are
// copied to each new caller, so every file that uses it can report why.
TemplateRef JsonSceneSource::find_template(std::string_view name, std::vector<std::string>& errors) {
    if (auto it = templates_.find(name); it != templates_.end()) {
        // A template that refers to itself, directly or through others, sees itself here.
        if (!it->second.checking && !it->second.tmpl)
            errors.insert(errors.end(), it->second.errors.begin(), it->second.errors.end());
        return it->second.tmpl;
    }
    std::string key(name);
    // Made before the file is read, so a call for the same name during the reading finds an empty
    // entry and returns null instead of reading again.
    auto& entry = templates_[key];
    if (!valid_name(name)) {
        entry.errors.push_back(fmt::format("\"{}\" is not a usable template name", name));
        errors.insert(errors.end(), entry.errors.begin(), entry.errors.end());
        return nullptr;
    }
    const AssetPresenceMemo presence;
    auto doc = std::make_shared<SceneDocument>();
    std::string disk = (root_ / "templates" / (key + ".json")).string();
    std::vector<std::string> problems;
    // Lets template_document recognise a cycle if the reading asks for this name again. The pop
    // must follow, or later uses of the template would look like cycles.
    reading_.push_back(key);
    bool shape_ok = read_document(template_file(name), disk, key, DocumentKind::template_object, *doc, problems, this);
    reading_.pop_back();
    // With no object there is nothing to build or check. A wrong shape that still produced objects
    // goes on, so its rule errors are reported as well.
    if (!doc->root.is_object() || doc->objects.empty()) {
        entry.errors = std::move(problems);
        errors.insert(errors.end(), entry.errors.begin(), entry.errors.end());
        return nullptr;
    }
    // Stored before the check, because the check loads fields that may name this same template.
    // Without it such a field would get null.
    entry.tmpl = std::make_shared<JsonTemplate>(doc, weak_from_this());
    entry.checking = true;
    // check_document stands on the left of && so that it runs even when the shape is wrong.
    bool ok = check_document(*doc, this, false, {}, problems) && shape_ok;
    auto& after = templates_[key];  // the map may have grown while checking
    after.checking = false;
    if (!ok) {
        // Clearing the entry makes later calls take the refused path and repeat the stored errors.
        after.tmpl.reset();
        after.errors = std::move(problems);
        errors.insert(errors.end(), after.errors.begin(), after.errors.end());
        return nullptr;
    }
    return after.tmpl;
}

// Gives the parsed document behind a template. why explains the failed request itself, while
// errors receives the template's own problems.
std::shared_ptr<const SceneDocument> JsonSceneSource::template_document(std::string_view name, std::string& why,
                                                                       std::vector<std::string>& errors) {
    if (!valid_name(name)) {
        why = fmt::format("\"{}\" is not a usable template name", name);
        return nullptr;
    }
    // With a, b and c being read and b asked for again, the text is "b -> c -> b". This must come
    // before find_template, which would return null without a reason for a name still being read.
    if (auto at = std::find(reading_.begin(), reading_.end(), name); at != reading_.end()) {
        std::string chain;
        for (auto it = at; it != reading_.end(); ++it) chain += *it + " -> ";
        why = fmt::format("templates form a cycle: {}{}", chain, name);
        return nullptr;
    }
    // Tested here so that a missing file gets its own message and leaves no refused entry in
    // templates_.
    if (!asset_file_exists(root_ / "templates" / (std::string(name) + ".json"))) {
        why = fmt::format("unknown template \"{}\" (there is no {})", name, template_file(name));
        return nullptr;
    }
    auto found = find_template(name, errors);
    if (!found) {
        why = fmt::format("template \"{}\" is refused", name);
        return nullptr;
    }
    // The cast holds because find_template creates its templates as JsonTemplate.
    return std::static_pointer_cast<const JsonTemplate>(found)->document();
}

// Goes by file names alone: crate.json gives crate and notes.txt is skipped. Nothing is loaded, so
// a listed template may still be refused. Sorting makes the result independent of the listing
// order.
std::vector<std::string> JsonSceneSource::template_names() const {
    std::vector<std::string> names;
    for (const std::string& file : asset_files()->list(root_ / "templates")) {
        const std::filesystem::path path(file);
        if (path.extension() == ".json") names.push_back(path.stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace eng::data
