/*
 * Turns a parsed scene or template document into live objects and reports where its data breaks a
 * rule. build_document creates the objects in one walk, loads their fields, calls on_built, and
 * returns a BuiltTree whose objects and nodes lists run in parallel. The check functions rely on
 * that pairing: index i gives both the object and its place in the file. Problems are appended to
 * the caller's errors list and work goes on, so one pass can report many. check_document runs the
 * whole chain in a scratch world and judges by whether the list grew.
 */
#include "engine/data/document_builder.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/assets.hpp"
#include "platform/registration.hpp"
#include "platform/validation.hpp"

namespace eng::data {

namespace {

// Answers the lookups that field loaders make while a document is built. create_tree fills the ids
// for the whole document before the first load. It refers to the caller's errors list, so it must
// not outlive that list.
class BuildContext : public LoadContext {
public:
    BuildContext(TemplateLibrary* templates, std::vector<std::string>& errors) : templates_(templates), errors_(errors) {}

    // Keyed by scope, then id: a reference resolves in the scope of the value that holds it.
    std::map<std::pair<int, std::string>, GameObject*, std::less<>> ids;
    // Scope of the field being loaded. set_fields sets it before each load; a stale value would
    // look an id up among the names of another scope.
    int scope = 0;

    // An unknown id gives an empty ObjectRef and adds nothing to the errors list.
    ObjectRef object(std::string_view id) override {
        auto it = ids.find(std::pair<int, std::string>(scope, id));
        return it == ids.end() ? ObjectRef() : ObjectRef(it->second);
    }
    // Takes the first component, in the object's order, that is not destroyed and passes is_a.
    // Null stands both for an unknown id and for an object without such a component.
    Component* component(std::string_view id, std::string_view type_name) override {
        auto it = ids.find(std::pair<int, std::string>(scope, id));
        if (it == ids.end()) return nullptr;
        for (auto& c : it->second->components())
            if (!c->destroyed() && c->type().is_a(type_name)) return c.get();
        return nullptr;
    }
    std::shared_ptr<const Template> template_named(std::string_view name) override {
        if (!templates_) return nullptr;
        return templates_->find_template(name, errors_);
    }
    // Searching errors_ before adding keeps one broken file from being listed again for each field
    // that names it. The result is null whether the asset is broken or absent.
    std::shared_ptr<const void> asset(std::string_view kind, std::string_view name) override {
        std::string error;
        auto found = Assets::get(kind, name, error);
        // A broken asset file is its own problem, named by its own file and path; the field that
        // names it reports the missing asset beside it. A plain "no such asset" is the field's alone.
        if (!found && !error.empty() && error.rfind("no ", 0) != 0 &&
            std::find(errors_.begin(), errors_.end(), error) == errors_.end())
            errors_.push_back(error);
        return found;
    }

private:
    TemplateLibrary* templates_;
    std::vector<std::string>& errors_;
};

// A component that exists but has no values from the file yet. The node points into the
// SceneDocument, which must stay alive and unchanged until build_document returns.
struct PendingComponent {
    const ComponentNode* node;
    Component* component;
};

// Walks depth first and pushes to objects and nodes together, so one index serves both. For a root
// A with child B and a second root C, objects reads A, B, C and roots reads A, C.
void create_tree(World& world, const ObjectNode& node, Transform* parent, BuildContext& ctx, BuiltTree& tree,
                 PooledVector<PendingComponent>& pending) {
    GameObject& object = world.create_object(node.name.c_str(), parent);
    object.set_tag(node.tag);
    object.set_active(node.active);
    Transform& t = object.transform();
    t.set_local_position(node.position);
    t.set_local_rotation(math::euler(node.rotation_euler));
    t.set_local_scale(node.scale);
    // An object can be known by several pairs of scope and id. A repeated pair replaces the
    // earlier object, so the last one created wins.
    for (const ObjectId& id : node.ids) ctx.ids[{id.scope, id.id}] = &object;
    tree.objects.push_back(&object);
    tree.nodes.push_back(&node);
    if (!parent) tree.roots.push_back(&object);
    for (const ComponentNode& c : node.components) {
        Component* component = object.add_component(c.type->name);
        if (!component) continue;  // the type was checked when the file was read
        // Switched off before it joins the pending list, so its fields load and on_built runs with
        // it already disabled.
        if (!c.enabled) component->set_enabled(false);
        pending.push_back({&c, component});
    }
    for (const ObjectNode& child : node.children) create_tree(world, child, &t, ctx, tree, pending);
}

// Loads the values the file gives for one component; a field the file leaves out is not touched
// here. A bad value is reported with its path and the remaining fields still load.
void set_fields(const SceneDocument& doc, const PendingComponent& p, BuildContext& ctx,
                std::vector<std::string>& errors) {
    const TypeInfo& type = *p.node->type;
    for (const FieldValue& value : p.node->fields) {
        const std::string& path = value.path;
        const FieldInfo* field = type.find_field(value.key);
        if (!field) {
            errors.push_back(fmt::format("{}: {}: {} has no field \"{}\"", doc.file, path, type.name, value.key));
            continue;
        }
        if (!field->scene_value || !field->load) {
            errors.push_back(fmt::format("{}: {}: \"{}\" of {} is set by the code, not by scene data", doc.file, path,
                                         value.key, type.name));
            continue;
        }
        std::string problem;
        ctx.scope = value.scope;
        // A loader can report trouble by returning text or by throwing. Both end up in problem,
        // and an empty string means the value was taken.
        try {
            problem = field->load(*p.component, *value.value, ctx);
        } catch (const std::exception& e) {
            problem = std::string("cannot be read: ") + e.what();
        }
        if (problem.empty()) continue;
        // Codecs of arrays and objects prefix the inner path: "/2: expected ...".
        if (problem[0] == '/')
            errors.push_back(fmt::format("{}: {}{}", doc.file, path, problem));
        else
            errors.push_back(fmt::format("{}: {}: {}", doc.file, path, problem));
    }
}

// Gathers a rule's failures as text, so one rule can report several and the caller can add the
// file and object to each.
class CollectingValidation : public Validation {
public:
    explicit CollectingValidation(std::vector<std::string>& out) : out_(out) {}
    void fail(std::string rule) override { out_.push_back(std::move(rule)); }

private:
    std::vector<std::string>& out_;
};

}  // namespace

// on_built runs in a loop of its own after the last set_fields, so it can count on the loaded
// fields of other components too. If it throws, that becomes an error and the next component still
// gets its call. The returned tree points into the world and doc, and is valid only while both
// last.
BuiltTree build_document(World& world, const SceneDocument& doc, TemplateLibrary* templates, bool inert,
                         std::vector<std::string>& errors) {
    BuiltTree tree;
    BuildContext ctx(templates, errors);
    PooledVector<PendingComponent> pending;
    for (const ObjectNode& node : doc.objects) {
        create_tree(world, node, nullptr, ctx, tree, pending);
        // create_tree has just pushed this node's object to roots, so back() is that object. Only
        // the root is switched off; its children keep the active value from the file.
        if (inert) tree.roots.back()->set_active(false);
    }
    for (const PendingComponent& p : pending) set_fields(doc, p, ctx, errors);
    for (const PendingComponent& p : pending) {
        try {
            p.component->on_built();
        } catch (const std::exception& e) {
            errors.push_back(fmt::format("{}: {}: {} could not be built: {}", doc.file, p.node->path,
                                         p.component->type_name(), e.what()));
        }
    }
    return tree;
}

// Walks from a component's own type up through its bases, so a rule declared on a base also
// applies to derived types. A rule that throws counts as broken, and failures it gave before the
// throw are kept.
void check_component_rules(const SceneDocument& doc, const BuiltTree& tree, std::vector<std::string>& errors) {
    for (std::size_t i = 0; i < tree.objects.size(); ++i) {
        const GameObject& object = *tree.objects[i];
        for (auto& c : object.components()) {
            for (const TypeInfo* type = &c->type(); type; type = type->base()) {
                for (auto& rule : type->rules) {
                    std::vector<std::string> broken;
                    CollectingValidation v(broken);
                    try {
                        rule(*c, v);
                    } catch (const std::exception& e) {
                        broken.push_back(std::string("the check itself failed: ") + e.what());
                    }
                    for (auto& what : broken)
                        errors.push_back(fmt::format("{}: {}: object \"{}\": {}: {}", doc.file, tree.nodes[i]->path,
                                                     object.path(), c->type_name(), what));
                }
            }
        }
    }
}

namespace {

// The largest value among the numbers of `j` (a number or nested arrays), NaN when one is not finite.
double largest_magnitude(const nlohmann::json& j) {
    // An empty array, or a value that is neither number nor array, counts as 0. For [[1, -3], [2]]
    // the inner calls give 3 and 2, and the result is 3.
    double most = 0;
    if (j.is_number()) return std::isfinite(j.get<double>()) ? std::abs(j.get<double>()) : NAN;
    if (!j.is_array()) return 0;
    for (auto& v : j) {
        double m = largest_magnitude(v);
        // NaN has to be passed up by hand: comparisons with it are false, so std::max would keep
        // the old value and lose it.
        if (std::isnan(m)) return NAN;
        most = std::max(most, m);
    }
    return most;
}

// A NaN component can go unnoticed in these comparisons, so callers test finite first.
float largest(vec3 v) { return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}); }
bool finite(vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// Tests world values, with the parents' transforms applied, so a small local number under a
// strongly scaled parent can still be refused.
void check_world_limits(const SceneDocument& doc, const BuiltTree& tree, std::vector<std::string>& errors) {
    for (std::size_t i = 0; i < tree.objects.size(); ++i) {
        const GameObject& object = *tree.objects[i];
        const std::string& path = tree.nodes[i]->path;
        auto refuse = [&](const std::string& where, const std::string& what) {
            errors.push_back(fmt::format("{}: {}: object \"{}\": {}", doc.file, where, object.path(), what));
        };
        const vec3 p = object.transform().position();
        const vec3 s = object.transform().lossy_scale();
        if (!finite(p) || largest(p) > world_position_limit)
            refuse(path + "/transform/position", fmt::format("world position [{}, {}, {}] lies past {} on an axis", p.x, p.y,
                                                             p.z, world_position_limit));
        if (!finite(s) || largest(s) > world_scale_limit)
            refuse(path + "/transform/scale",
                   fmt::format("world scale [{}, {}, {}] is past {} on an axis", s.x, s.y, s.z, world_scale_limit));
        // A scale that is not finite was reported just above. Zero keeps it from being reported
        // again for each shape, while a shape value that is not finite still yields NaN and is
        // refused.
        const double scale = finite(s) ? largest(s) : 0;
        for (std::size_t k = 0; k < object.components().size(); ++k) {
            const Component& c = *object.components()[k];
            const TypeInfo& type = c.type();
            // Shapes that physics and the navmesh bake turn into world geometry.
            if (!type.is_a("Collider") && !type.is_a("NavObstacle") && !type.is_a("NavSurface")) continue;
            // The entry of this component: the n-th of its type in the file is the n-th built.
            std::string cpath = path;
            // Counts earlier components of the same type, each true adding one. For types A, B, B
            // and k = 2 it is 1: the first B node lowers it to 0 and the second matches. The type
            // is tested first, so other nodes do not lower it. Without a match the message names
            // the object's path.
            std::size_t before = 0;
            for (std::size_t e = 0; e < k; ++e) before += &object.components()[e]->type() == &type;
            for (const ComponentNode& node : tree.nodes[i]->components)
                if (node.type == &type && before-- == 0) {
                    cpath = node.path;
                    break;
                }
            for (const char* name : {"size", "radius", "height", "center", "vertices"}) {
                const FieldInfo* field = type.find_field(name);
                if (!field || !field->dump) continue;
                double local = largest_magnitude(field->dump(c));
                // An offset is held to the position limit of 100,000 and an extent to twice that.
                // At scale 1,000 a center of 150 reaches 150,000 and is refused, while a size of
                // 150 passes.
                bool offset = std::string_view(name) == "center" || std::string_view(name) == "vertices";
                double limit = offset ? world_position_limit : 2.0 * world_position_limit;
                // One figure stands for all axes, the largest number times the largest axis scale,
                // so under uneven scaling it can exceed the true reach.
                double reach = local * scale;
                if (!std::isfinite(reach) || reach > limit)
                    refuse(cpath + "/fields/" + name,
                           fmt::format("{}.{} reaches {} in the world (scaled by {}), past {}", type.name, name, reach,
                                       scale, limit));
            }
        }
    }
}

void check_scene_rules(const SceneDocument& doc, const BuiltTree& tree, const std::vector<const GameObject*>& kept_alive,
                       std::vector<std::string>& errors, SceneLookup* others) {
    SceneCheck check;
    check.others = others;
    check.scene_name = doc.name;
    check.file = doc.file;
    check.objects.assign(tree.objects.begin(), tree.objects.end());
    check.kept_alive = kept_alive;
    // An inert build switches off roots that the file marks active. Listing them lets a rule tell
    // them from roots the file itself leaves inactive.
    for (std::size_t i = 0; i < tree.objects.size(); ++i)
        if (!tree.objects[i]->transform().parent() && tree.nodes[i]->active && !tree.objects[i]->active_self())
            check.held_inactive.push_back(tree.objects[i]);
    for (auto& entry : SceneRules::all()) {
        std::vector<std::string> broken;
        CollectingValidation v(broken);
        try {
            entry.rule(check, v);
        } catch (const std::exception& e) {
            broken.push_back(std::string("the check itself failed: ") + e.what());
        }
        for (auto& what : broken) errors.push_back(fmt::format("{}: scene rule \"{}\": {}", doc.file, entry.name, what));
    }
}

// True when this call added no error. Entries already in the list do not count, so a caller must
// keep track of its own earlier failures.
bool check_document(const SceneDocument& doc, TemplateLibrary* templates, bool is_scene,
                    const std::vector<const GameObject*>& kept_alive, std::vector<std::string>& errors,
                    SceneLookup* others) {
    std::size_t before = errors.size();
    World scratch;
    BuiltTree tree;
    {
        // The batch must be open while build_document creates the tree; the block ends it before
        // the rules look at the objects.
        World::CreationBatch batch(scratch);
        tree = build_document(scratch, doc, templates, true, errors);
    }
    check_component_rules(doc, tree, errors);
    check_world_limits(doc, tree, errors);
    if (is_scene) check_scene_rules(doc, tree, kept_alive, errors, others);
    return errors.size() == before;
}

}  // namespace eng::data
