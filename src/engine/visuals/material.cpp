// Materials: the "material" asset kind, read from assets/materials/<name>.json, and the scene
// codec that names them.
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/file_source.hpp"
#include "engine/data/json_reader.hpp"

#include "platform/assets.hpp"
#include "platform/registration.hpp"
#include "platform/visuals.hpp"

namespace eng {

namespace {

// Names get joined onto a folder path, so an empty name, one holding a separator of either kind,
// and the two dot names are turned down: "stone" passes, "walls/stone" does not.
bool plain_name(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
           name != "." && name != "..";
}

// The name test comes first, so no path is built from a name that could lead out of the textures
// folder.
bool texture_exists(const std::filesystem::path& root, std::string_view name) {
    return plain_name(name) && asset_file_exists(root / "models" / "textures" / (std::string(name) + ".png"));
}

// Returns null with error filled in at the first problem, so one bad key drops the whole material
// rather than giving a half-read one.
std::shared_ptr<const void> load_material(const std::filesystem::path& root, std::string_view name,
                                          std::string& error) {
    if (!plain_name(name)) {
        error = "material name \"" + std::string(name) + "\" is not a plain file name";
        return nullptr;
    }
    const auto file = root / "materials" / (std::string(name) + ".json");
    // Used in messages only: it starts with assets/ whatever root is, while the read goes through
    // file.
    const std::string shown = "assets/materials/" + std::string(name) + ".json";
    std::string text, unread;
    if (!asset_files()->read(file, text, unread)) {
        error = "no material named \"" + std::string(name) + "\" (" + shown + " is missing)";
        return nullptr;
    }
    json data;
    if (std::string problem; !data::parse_json(text, data, problem)) {
        error = shown + ": " + problem;
        return nullptr;
    }
    if (!data.is_object()) {
        error = shown + ": /: " + detail::expected("an object", data);
        return nullptr;
    }
    auto material = std::make_shared<Material>();
    material->name = std::string(name);
    // The colour codec's load wants a LoadContext, but a material file is read on its own, so this
    // one answers each lookup with nothing.
    struct NoRefs : LoadContext {
        ObjectRef object(std::string_view) override { return {}; }
        Component* component(std::string_view, std::string_view) override { return nullptr; }
        std::shared_ptr<const Template> template_named(std::string_view) override { return nullptr; }
        std::shared_ptr<const void> asset(std::string_view, std::string_view) override { return nullptr; }
    } no_refs;
    // Keys may be left out: an empty object loads, and the fields it doesn't name keep the
    // defaults of Material. A key outside these three is an error, so a misspelt "colour" is
    // reported instead of ignored.
    for (auto& [key, value] : data.items()) {
        if (key == "color") {
            if (auto problem = FieldCodec<Color>::load(material->color, value, no_refs); !problem.empty()) {
                error = shown + ": /color: " + problem;
                return nullptr;
            }
        } else if (key == "texture") {
            if (!value.is_string()) {
                error = shown + ": /texture: " + detail::expected("a texture name", value);
                return nullptr;
            }
            material->texture = value.get<std::string>();
            if (!texture_exists(root, material->texture)) {
                error = shown + ": /texture: no texture named \"" + material->texture + "\" (models/textures/" +
                        material->texture + ".png is missing)";
                return nullptr;
            }
        } else if (key == "texture_scale") {
            // The type is tested first because get<double>() throws on a value such as a string or
            // an object.
            if (!value.is_number() || value.get<double>() <= 0) {
                error = shown + ": /texture_scale: " + detail::expected("a number of metres greater than 0", value);
                return nullptr;
            }
            material->texture_scale = value.get<float>();
        } else {
            error = shown + ": /" + key + ": unknown key \"" + key + "\"";
            return nullptr;
        }
    }
    return material;
}

// The bool exists only so that its initialiser registers the loader during static initialisation,
// without a call from elsewhere.
const bool material_kind_registered = [] {
    Assets::register_kind("material", load_material);
    return true;
}();

}  // namespace

std::string FieldCodec<MaterialRef>::kind() { return "material"; }

// Only the name is written, not the colour or texture. No material becomes null, which load()
// reads back as no material.
json FieldCodec<MaterialRef>::dump(const MaterialRef& material) {
    return material ? json(material->name) : json(nullptr);
}

// Null and an empty string both clear the reference. On an error the text is returned and material
// keeps its earlier value.
std::string FieldCodec<MaterialRef>::load(MaterialRef& material, const json& value, LoadContext& ctx) {
    if (value.is_null() || (value.is_string() && value.get<std::string>().empty())) {
        material = nullptr;
        return {};
    }
    if (!value.is_string()) return detail::expected("a material name", value);
    auto asset = ctx.asset("material", value.get<std::string>());
    if (!asset) return "no material named \"" + value.get<std::string>() + "\"";
    // The asset arrives as a pointer to void and this cast checks nothing; it holds because
    // load_material, registered for this kind, makes a Material.
    material = std::static_pointer_cast<const Material>(asset);
    return {};
}

template struct ErasedCodec<MaterialRef>;

}  // namespace eng
