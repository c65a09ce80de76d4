/*
 * Decides which material and colour a mesh is drawn with, and checks the names of its shape and
 * model. A renderer holds a shared material and, once its colour has been set, a private copy that
 * takes precedence over it. Setting a material drops that copy, so the order of the two setters
 * matters.
 */
#include <array>

#include "platform/file_source.hpp"
#include "platform/assets.hpp"
#include "platform/registration.hpp"
#include "platform/visuals.hpp"

namespace eng {

// The match is exact, case included: "box" is a primitive, "Box" is not.
bool MeshRenderer::is_primitive(std::string_view name) {
    static constexpr std::array<std::string_view, 4> primitives{"box", "cylinder", "sphere", "plane"};
    for (auto p : primitives)
        if (p == name) return true;
    return false;
}

bool MeshRenderer::model_exists(const std::filesystem::path& root, std::string_view name) {
    if (name.empty() || name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos ||
        name == "." || name == "..")
        return false;
    return asset_file_exists(root / "models" / (std::string(name) + ".obj"));
}

MaterialRef MeshRenderer::material() const {
    if (own_material_) return own_material_;
    return shared_material_;
}

// The private copy would otherwise go on hiding the new material, so a colour set earlier is lost
// here.
void MeshRenderer::set_material(MaterialRef material) {
    shared_material_ = std::move(material);
    own_material_.reset();
}

// With neither a private copy nor a shared material, the answer is a default Color.
Color MeshRenderer::color() const {
    auto m = material();
    return m ? m->color : Color{};
}

// The first call copies the shared material, so other renderers using it keep their colour; later
// calls change the same copy. A material named "Stone" gives a copy named "Stone (Instance)".
void MeshRenderer::set_color(Color color) {
    if (!own_material_) {
        own_material_ = shared_material_ ? std::make_shared<Material>(*shared_material_) : std::make_shared<Material>();
        own_material_->name = (shared_material_ ? shared_material_->name : std::string("Default")) + " (Instance)";
    }
    own_material_->color = color;
}

struct MeshRendererFields {
    static void describe(TypeBuilder<MeshRenderer>& t) {
        t.field("shape", &MeshRenderer::shape);
        t.field("model", &MeshRenderer::model);
        // Bound to the shared material, so a colour set on the private copy doesn't show in this
        // field.
        t.field("material", &MeshRenderer::shared_material_);
        // What the renderer draws with: its own copy's colour after a set-colour, else the shared one's.
        t.derived("color", &MeshRenderer::color);
        t.rule([](const MeshRenderer& r, Validation& v) {
            if (r.shape.empty()) v.fail("shape must name a primitive (box, cylinder, sphere, plane) or a model");
            // Only the file's presence is checked: headless runs never read a model.
            if (!r.model.empty() && !MeshRenderer::model_exists(Assets::root(), r.model))
                v.fail("model \"" + r.model + "\" is not a model of the assets (models/" + r.model + ".obj is missing)");
        });
    }
};

ENG_TYPE_AS(MeshRenderer, MeshRenderer, MeshRendererFields::describe(t););

}  // namespace eng
