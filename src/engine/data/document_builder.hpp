#pragma once
// Creates the objects of a scene or template file in a world, wires their fields and runs the
// rules that the scene data must keep.
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/scene_document.hpp"
#include "platform/validation.hpp"
#include "platform/world.hpp"

namespace eng::data {

// Where "@name" references are resolved.
class TemplateLibrary {
public:
    virtual ~TemplateLibrary() = default;
    // Null, with the template's problems added to `errors`, when there is no usable template.
    virtual TemplateRef find_template(std::string_view name, std::vector<std::string>& errors) = 0;
};

// Pooled: a template is built for every hit's impact, and its lists go as soon as it stands.
struct BuiltTree {
    PooledVector<GameObject*> roots;
    PooledVector<GameObject*> objects;        // parents before children
    PooledVector<const ObjectNode*> nodes;    // the node of each object
};

// Creates every object and component first, then sets the fields, so references may point
// forward in the file. The caller holds a creation batch. With `inert`, roots stay inactive so
// that no behaviour of the tree ever runs.
BuiltTree build_document(World& world, const SceneDocument& doc, TemplateLibrary* templates, bool inert,
                         std::vector<std::string>& errors);

// Each component rule of each object, naming the object, its type and what it breaks.
void check_component_rules(const SceneDocument& doc, const BuiltTree& tree, std::vector<std::string>& errors);

// Everything placed stays within these (world units, on each axis), so physics and the navmesh
// bake keep float precision: positions within 100 km of the origin, scales up to 10,000, and a
// collider, obstacle or walkable surface no wider than 200 km once scaled.
inline constexpr float world_position_limit = 1e5f;
inline constexpr float world_scale_limit = 1e4f;
void check_world_limits(const SceneDocument& doc, const BuiltTree& tree, std::vector<std::string>& errors);

// Every scene-level rule on the tree.
void check_scene_rules(const SceneDocument& doc, const BuiltTree& tree, const std::vector<const GameObject*>& kept_alive,
                       std::vector<std::string>& errors, SceneLookup* others = nullptr);

// Builds the document in a short-lived world of its own, inert, and runs every rule: all its
// problems, without touching the running world. Scene rules run for scenes only.
bool check_document(const SceneDocument& doc, TemplateLibrary* templates, bool is_scene,
                    const std::vector<const GameObject*>& kept_alive, std::vector<std::string>& errors,
                    SceneLookup* others = nullptr);

}  // namespace eng::data
