#include "platform/file_source.hpp"
#include "engine/data/scene_document.hpp"

#include <fmt/format.h>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "engine/core/json_floats.hpp"
#include "engine/data/json_reader.hpp"
#include "platform/registration.hpp"

namespace eng::data {

namespace {
using nlohmann::json;

// False for anything but an object, so read_entry hands a stray number or string on to
// read_object, which reports it.
bool has_key(const json& j, const char* key) { return j.is_object() && j.contains(key); }

// Moves a copied template tree into the scopes and paths of the file that places it.
void relocate(ObjectNode& node, const std::function<int(int)>& scope_of, const std::string& prefix) {
    // Prefixes add up through nested copies: "/object" placed by "/objects/2" from "@Turret"
    // becomes "/objects/2 @Turret/object", so a message leads from the placing entry into the
    // template.
    node.path = prefix + node.path;
    for (auto& id : node.ids) id.scope = scope_of(id.scope);
    for (auto& c : node.components) {
        c.path = prefix + c.path;
        for (auto& f : c.fields) {
            // A field keeps the scope of the file that wrote it, so ids and fields must be
            // renumbered by the same mapping or a "#id" would resolve among the wrong objects.
            f.scope = scope_of(f.scope);
            f.path = prefix + f.path;
        }
    }
    for (auto& child : node.children) relocate(child, scope_of, prefix);
}

// Gathers the ids of one scope from a whole subtree; ids that belong to placed templates carry
// other scope numbers and are passed over.
void collect_ids(const ObjectNode& node, int scope, std::set<std::string>& out) {
    for (auto& id : node.ids)
        if (id.scope == scope) out.insert(id.id);
    for (auto& child : node.children) collect_ids(child, scope, out);
}

// Reads the entries of one document. It keeps the set of ids used so far, so one reader must serve
// the whole file for duplicates to be found across separate objects. The read_ methods fill a new
// node from defaults, while the merge_ methods and apply_override change a node that a template
// has already filled.
class DocumentReader {
public:
    DocumentReader(SceneDocument& doc, std::vector<std::string>& errors, TemplateDocuments* templates)
        : doc_(doc), errors_(errors), templates_(templates) {}

    // An empty path stands for the root and is shown as "/".
    void problem(const std::string& path, const std::string& what) {
        errors_.push_back(fmt::format("{}: {}: {}", doc_.file, path.empty() ? "/" : path, what));
    }

    // False means either absent or of the wrong kind, and only the second is reported here.
    // Callers that require the key therefore test contains() before adding a "missing" message. On
    // false, `out` keeps its value.
    bool read_string(const json& parent, const char* key, const std::string& path, std::string& out) {
        auto it = parent.find(key);
        if (it == parent.end()) return false;
        if (!it->is_string()) {
            problem(path + "/" + key, detail::expected("a string", *it));
            return false;
        }
        out = it->get<std::string>();
        return true;
    }

    // An absent or wrongly typed key leaves `out` alone, so the caller's default, or the value
    // copied from a template, stays in force.
    void read_bool(const json& parent, const char* key, const std::string& path, bool& out) {
        auto it = parent.find(key);
        if (it == parent.end()) return;
        if (!it->is_boolean())
            problem(path + "/" + key, detail::expected("a boolean", *it));
        else
            out = it->get<bool>();
    }

    // The loader returns its complaint as text; an empty text means that the three numbers were
    // accepted.
    void read_vec3(const json& parent, const char* key, const std::string& path, vec3& out) {
        auto it = parent.find(key);
        if (it == parent.end()) return;
        auto err = detail::load_floats<3>(out, *it, "an array of 3 numbers");
        if (!err.empty()) problem(path + "/" + key, err);
    }

    // The merged tree of template `name`, copied into this file: scope 0 of the template becomes
    // `own_scope` (a fresh one for a placement, 0 for "extends"), its other scopes fresh ones.
    bool copy_template(const std::string& name, const std::string& path, const std::string& prefix, bool fresh_scope,
                       ObjectNode& node) {
        if (!templates_) {
            problem(path, "templates cannot be used here");
            return false;
        }
        std::string why;
        auto base = templates_->template_document(name, why, errors_);
        if (!base || base->objects.empty()) {
            problem(path, why.empty() ? fmt::format("template \"{}\" cannot be used", name) : why);
            return false;
        }
        // The copied nodes still point into the template's JSON, so the document must hold the
        // template for as long as it lives. Templates further down stay alive through the `bases`
        // of this one.
        doc_.bases.push_back(base);
        // With scope_count 1 and a template of 3 scopes, a placement takes own = 1, maps scopes 1
        // and 2 to 2 and 3, and leaves the count at 4. Extending maps 0 to 0, 1 to 1 and 2 to 2,
        // and leaves the count at 3. The offset must be taken before the count is raised.
        int offset = doc_.scope_count;
        int own = fresh_scope ? doc_.scope_count++ : 0;
        doc_.scope_count += base->scope_count - 1;
        // A deep copy of the nodes: the template is shared and const, so overrides may only touch
        // this copy.
        node = base->objects.front();
        relocate(node, [&](int s) { return s == 0 ? own : offset + s - (fresh_scope ? 0 : 1); }, prefix);
        // An extending file shares scope 0 with its base, so the base's ids count as taken. A
        // placed template has its own scope and may repeat ids of this file.
        if (!fresh_scope) collect_ids(node, 0, ids_);
        return true;
    }

    // An object entry of this file: a plain object, or a template placed with overrides.
    void read_entry(const json& j, const std::string& path, ObjectNode& node) {
        if (has_key(j, "instance")) {
            read_instance(j, path, node);
            return;
        }
        read_object(j, path, node);
    }

    void read_instance(const json& j, const std::string& path, ObjectNode& node) {
        node.path = path;
        const json& inst = j["instance"];
        // The kind is tested first because get<std::string>() throws on other kinds. The size test
        // refuses both an empty string and a lone "@".
        if (!inst.is_string() || inst.get<std::string>().size() < 2 || inst.get<std::string>()[0] != '@') {
            problem(path + "/instance", detail::expected("a template name such as \"@Turret\"", inst));
            return;
        }
        std::string name = inst.get<std::string>().substr(1);
        if (!copy_template(name, path + "/instance", path + " @" + name, true, node)) return;
        // The same entry that names the template also carries the overrides. Its "id" is added in
        // scope 0, next to any id the template gave the object in its own scope, so both this file
        // and the template can refer to it.
        apply_override(j, path, node, true);
    }

    // Unknown keys are errors rather than being ignored, so a misspelt key such as "postion" is
    // reported instead of silently leaving a default.
    void check_keys(const json& j, const std::string& path, bool merging) {
        static const std::set<std::string> known{"id",         "name",     "tag",     "active",
                                                 "transform",  "components", "children"};
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (known.count(it.key())) continue;
            if (it.key() == "instance" && merging) continue;
            problem(path + "/" + it.key(), "unknown key \"" + it.key() + "\"");
        }
    }

    // Ids are always added in scope 0, the file being read. Repeating an id inherited through
    // "extends" counts as a duplicate, even on the object that already has it.
    void read_id(const json& j, const std::string& path, ObjectNode& node) {
        std::string id;
        if (!read_string(j, "id", path, id)) return;
        if (id.empty() || id.find(':') != std::string::npos)
            problem(path + "/id", "an id must be a non-empty name without ':'");
        else if (!ids_.insert(id).second)
            problem(path + "/id", "duplicate id \"" + id + "\"");
        else
            node.ids.push_back({0, id});
    }

    void read_transform(const json& j, const std::string& path, ObjectNode& node) {
        auto t = j.find("transform");
        if (t == j.end()) return;
        std::string tpath = path + "/transform";
        if (!t->is_object()) {
            problem(tpath, detail::expected("an object", *t));
            return;
        }
        for (auto it = t->begin(); it != t->end(); ++it)
            if (it.key() != "position" && it.key() != "rotation_euler" && it.key() != "scale")
                problem(tpath + "/" + it.key(), "unknown key \"" + it.key() + "\"");
        // Each part is read separately, so an override giving only "position" leaves the
        // template's rotation and scale as they were.
        read_vec3(*t, "position", tpath, node.position);
        read_vec3(*t, "rotation_euler", tpath, node.rotation_euler);
        read_vec3(*t, "scale", tpath, node.scale);
    }

    void read_object(const json& j, const std::string& path, ObjectNode& node) {
        node.path = path;
        if (!j.is_object()) {
            problem(path, detail::expected("an object", j));
            return;
        }
        check_keys(j, path, false);
        read_id(j, path, node);
        // Only a missing name gets a fallback: the object's id if it has one, otherwise "Object".
        // A name of the wrong kind has already been reported. The id must be read before this.
        if (!read_string(j, "name", path, node.name) && !j.contains("name"))
            node.name = node.ids.empty() ? "Object" : node.ids.front().id;
        read_string(j, "tag", path, node.tag);
        read_bool(j, "active", path, node.active);
        read_transform(j, path, node);

        if (auto cs = j.find("components"); cs != j.end()) {
            if (!cs->is_array()) {
                problem(path + "/components", detail::expected("an array", *cs));
            } else {
                for (std::size_t i = 0; i < cs->size(); ++i) {
                    ComponentNode c;
                    if (read_component((*cs)[i], path + "/components/" + std::to_string(i), c, false))
                        node.components.push_back(std::move(c));
                }
            }
        }

        if (auto ch = j.find("children"); ch != j.end()) {
            if (!ch->is_array()) {
                problem(path + "/children", detail::expected("an array", *ch));
            } else {
                // Sized once before the loop, so the reference to each child stays valid while its
                // own subtree is read.
                node.children.resize(ch->size());
                for (std::size_t i = 0; i < ch->size(); ++i)
                    read_entry((*ch)[i], path + "/children/" + std::to_string(i), node.children[i]);
            }
        }
    }

    // Lays the fields over those already present. A known key is replaced where it stands and a
    // new one goes to the end. The replacement also brings scope 0 and this file's path, so a
    // "#id" in an override refers to this file's objects, not the template's.
    void read_fields(const json& f, const std::string& path, ComponentNode& c) {
        for (auto it = f.begin(); it != f.end(); ++it) {
            // Stores the address of the value inside the document's JSON, so that JSON must not be
            // replaced or changed while the nodes are in use.
            FieldValue v{it.key(), &it.value(), 0, path + "/" + it.key()};
            auto same = std::find_if(c.fields.begin(), c.fields.end(), [&](const FieldValue& x) { return x.key == v.key; });
            if (same != c.fields.end())
                *same = std::move(v);
            else
                c.fields.push_back(std::move(v));
        }
    }

    // The type of a component entry, or null after naming the problem.
    const TypeInfo* read_type(const json& j, const std::string& path) {
        std::string type_name;
        if (!read_string(j, "type", path, type_name)) {
            // A "type" of the wrong kind was reported by read_string, so only its absence needs a
            // message here.
            if (!j.contains("type")) problem(path, "a component needs a \"type\"");
            return nullptr;
        }
        const TypeInfo* type = TypeRegistry::find(type_name);
        if (!type) {
            problem(path + "/type", "unknown component type \"" + type_name + "\"");
            return nullptr;
        }
        // A type can be registered without a create function; it is refused here, before any
        // object is built.
        if (!type->create) {
            problem(path + "/type", "component type \"" + type_name + "\" cannot be created from scene data");
            return nullptr;
        }
        return type;
    }

    // Returns false when the component should not be added to its object. An unknown key alone
    // does not end the reading, so problems in the type and fields are still reported in the same
    // pass.
    bool read_component(const json& j, const std::string& path, ComponentNode& c, bool merging) {
        c.path = path;
        if (!j.is_object()) {
            problem(path, detail::expected("an object", j));
            return false;
        }
        bool ok = true;
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "type" && it.key() != "enabled" && it.key() != "fields" &&
                !(merging && (it.key() == "index" || it.key() == "remove"))) {
                problem(path + "/" + it.key(), "unknown key \"" + it.key() + "\"");
                ok = false;
            }
        c.type = read_type(j, path);
        if (!c.type) return false;
        read_bool(j, "enabled", path, c.enabled);
        if (auto f = j.find("fields"); f != j.end()) {
            if (!f->is_object()) {
                problem(path + "/fields", detail::expected("an object", *f));
                return false;
            }
            read_fields(*f, path + "/fields", c);
        }
        return ok;
    }

    // An absent or wrongly typed "remove" counts as false, the latter with a message.
    bool read_remove(const json& j, const std::string& path) {
        bool remove = false;
        read_bool(j, "remove", path, remove);
        return remove;
    }

    // Applies the entries in order to the list as it stands, so each one sees the effect of those
    // before it. After number 0 of a type is removed, the former number 1 is number 0 for the next
    // entry.
    void merge_components(const json& cs, const std::string& path, ObjectNode& node) {
        if (!cs.is_array()) {
            problem(path, detail::expected("an array", cs));
            return;
        }
        for (std::size_t i = 0; i < cs.size(); ++i) {
            const json& e = cs[i];
            std::string epath = path + "/" + std::to_string(i);
            if (!e.is_object()) {
                problem(epath, detail::expected("an object", e));
                continue;
            }
            const TypeInfo* type = read_type(e, epath);
            if (!type) continue;
            // Without "index" an entry means the first component of its type.
            long long index = 0;
            bool indexed = e.contains("index");
            if (indexed) {
                if (!e["index"].is_number_integer() || e["index"].get<long long>() < 0) {
                    problem(epath + "/index", detail::expected("a whole number from 0", e["index"]));
                    continue;
                }
                index = e["index"].get<long long>();
            }
            bool remove = read_remove(e, epath);
            auto match = node.components.end();
            long long seen = 0;
            // Counts only components of the wanted type, because seen++ runs only when the type
            // matches. In Light, Mesh, Light an index of 1 skips the first Light and the Mesh and
            // picks the last entry.
            for (auto it = node.components.begin(); it != node.components.end(); ++it)
                if (it->type == type && seen++ == index) {
                    match = it;
                    break;
                }
            if (match == node.components.end()) {
                // An entry that removes or gives a number must find its target. A plain entry
                // without a match adds a new component instead; a second plain entry of that type
                // then changes the one just added.
                if (remove || indexed) {
                    problem(epath, indexed ? fmt::format("there is no {} number {} to change", type->name, index)
                                           : fmt::format("there is no {} to remove", type->name));
                    continue;
                }
                ComponentNode c;
                if (read_component(e, epath, c, false)) node.components.push_back(std::move(c));
                continue;
            }
            if (remove) {
                // Extra keys on a removal are reported, since changes to something being removed
                // would have no effect.
                for (auto it = e.begin(); it != e.end(); ++it)
                    if (it.key() != "type" && it.key() != "index" && it.key() != "remove")
                        problem(epath + "/" + it.key(), "a removed component takes no \"" + it.key() + "\"");
                // Erasing invalidates `match`, so the entry must end here.
                node.components.erase(match);
                continue;
            }
            for (auto it = e.begin(); it != e.end(); ++it)
                if (it.key() != "type" && it.key() != "enabled" && it.key() != "fields" && it.key() != "index" &&
                    it.key() != "remove")
                    problem(epath + "/" + it.key(), "unknown key \"" + it.key() + "\"");
            read_bool(e, "enabled", epath, match->enabled);
            // Fields are merged one by one: those that the override does not name keep the
            // template's value and scope.
            if (auto f = e.find("fields"); f != e.end()) {
                if (!f->is_object())
                    problem(epath + "/fields", detail::expected("an object", *f));
                else
                    read_fields(*f, epath + "/fields", *match);
            }
        }
    }

    // Children are matched by name against the current list, and the first of that name wins. An
    // entry without a match becomes a new child at the end, read like any other object entry.
    void merge_children(const json& ch, const std::string& path, ObjectNode& node) {
        if (!ch.is_array()) {
            problem(path, detail::expected("an array", ch));
            return;
        }
        for (std::size_t i = 0; i < ch.size(); ++i) {
            const json& e = ch[i];
            std::string epath = path + "/" + std::to_string(i);
            if (!e.is_object()) {
                problem(epath, detail::expected("an object", e));
                continue;
            }
            bool remove = read_remove(e, epath);
            auto match = node.children.end();
            // An entry with "instance" is never matched, even if a child has the same name: it
            // places a further template.
            if (!e.contains("instance") && e.contains("name") && e["name"].is_string())
                match = std::find_if(node.children.begin(), node.children.end(),
                                     [&](const ObjectNode& c) { return c.name == e["name"].get<std::string>(); });
            if (match == node.children.end()) {
                if (remove) {
                    problem(epath, e.contains("instance") ? "a placed template cannot be removed here"
                                                          : "there is no child of that name to remove");
                    continue;
                }
                ObjectNode child;
                read_entry(e, epath, child);
                node.children.push_back(std::move(child));
                continue;
            }
            if (remove) {
                for (auto it = e.begin(); it != e.end(); ++it)
                    if (it.key() != "name" && it.key() != "remove")
                        problem(epath + "/" + it.key(), "a removed child takes no \"" + it.key() + "\"");
                node.children.erase(match);
                continue;
            }
            // The name was the key for the match, so an override cannot rename a child; only the
            // top object of a template can be renamed.
            apply_override(e, epath, *match, false);
        }
    }

    // Lays the keys of entry `j` over `node`, a copy of a template's object or of one of its children.
    void apply_override(const json& j, const std::string& path, ObjectNode& node, bool placed) {
        if (!j.is_object()) {
            problem(path, detail::expected("an object", j));
            return;
        }
        for (auto it = j.begin(); it != j.end(); ++it) {
            static const std::set<std::string> known{"id", "name", "tag", "active", "transform", "components", "children"};
            if (known.count(it.key()) || (placed && it.key() == "instance") || (!placed && it.key() == "remove")) continue;
            problem(path + "/" + it.key(), "unknown key \"" + it.key() + "\"");
        }
        read_id(j, path, node);
        read_string(j, "name", path, node.name);
        read_string(j, "tag", path, node.tag);
        read_bool(j, "active", path, node.active);
        read_transform(j, path, node);
        if (auto cs = j.find("components"); cs != j.end()) merge_components(*cs, path + "/components", node);
        if (auto ch = j.find("children"); ch != j.end()) merge_children(*ch, path + "/children", node);
    }

private:
    SceneDocument& doc_;
    // Shared with the template lookup, so problems that it adds also count against this document.
    std::vector<std::string>& errors_;
    TemplateDocuments* templates_;
    std::set<std::string> ids_;  // of scope 0
};
}  // namespace

bool parse_document(std::string file, std::string expected_name, DocumentKind kind, const std::string& text,
                    SceneDocument& out, std::vector<std::string>& errors, TemplateDocuments* templates) {
    // Clears whatever an earlier read left, including scope_count, which must start at 1 because
    // scope 0 belongs to this file.
    out = SceneDocument{};
    out.file = std::move(file);
    out.name = std::move(expected_name);
    // The list may already hold messages from other files, so success is judged by growth, not by
    // emptiness.
    std::size_t before = errors.size();
    // Parsed straight into the document, because the nodes will point into this tree; a local copy
    // would leave them dangling.
    if (std::string error; !parse_json(text, out.root, error)) {
        errors.push_back(fmt::format("{}: {}", out.file, error));
        return false;
    }
    DocumentReader reader(out, errors, templates);
    const json& root = out.root;
    if (!root.is_object()) {
        reader.problem("", detail::expected("an object", root));
        return false;
    }
    const bool scene = kind == DocumentKind::scene;
    const char* name_key = scene ? "scene" : "template";
    const char* body_key = scene ? "objects" : "object";
    // "extends" is accepted for templates only; in a scene it is an unknown key.
    for (auto it = root.begin(); it != root.end(); ++it)
        if (it.key() != name_key && it.key() != body_key && (scene || it.key() != "extends"))
            reader.problem("/" + it.key(), "unknown key \"" + it.key() + "\"");

    std::string declared;
    if (reader.read_string(root, name_key, "", declared)) {
        // The name inside the file must equal the one it was asked for, so a copied or renamed
        // file whose "scene" or "template" key was not updated is reported.
        if (declared != out.name)
            reader.problem(std::string("/") + name_key,
                           fmt::format("the file names \"{}\" but is loaded as \"{}\"", declared, out.name));
    } else if (!root.contains(name_key)) {
        reader.problem("", fmt::format("missing \"{}\": the {} name", name_key, scene ? "scene" : "template"));
    }

    auto body = root.find(body_key);
    if (scene) {
        if (body == root.end()) {
            reader.problem("", fmt::format("missing \"{}\"", body_key));
        } else if (!body->is_array()) {
            reader.problem("/objects", detail::expected("an array", *body));
        } else {
            out.objects.resize(body->size());
            for (std::size_t i = 0; i < body->size(); ++i)
                reader.read_entry((*body)[i], "/objects/" + std::to_string(i), out.objects[i]);
        }
        return errors.size() == before;
    }

    if (auto ext = root.find("extends"); ext != root.end()) {
        std::string base = ext->is_string() ? ext->get<std::string>() : std::string();
        // The "@" is optional here, unlike in "instance": "@Base" and "Base" both give "Base". A
        // lone "@" or a value that is not a string ends up empty and is refused.
        if (!base.empty() && base[0] == '@') base.erase(0, 1);
        if (base.empty()) {
            reader.problem("/extends", detail::expected("a template name", *ext));
            return false;
        }
        out.objects.resize(1);
        // Copied with fresh_scope false, so the base's own objects join scope 0 and this file's
        // "#id" references can reach them.
        if (!reader.copy_template(base, "/extends", "@" + base, false, out.objects[0])) {
            // Removes the default object made for the copy, so a failed read does not leave an
            // empty template behind.
            out.objects.clear();
            return false;
        }
        // The body is optional when extending: without "object" the template equals its base.
        if (body != root.end()) reader.apply_override(*body, "/object", out.objects[0], true);
        // apply_override lets "instance" through for a top object, so it has to be refused
        // separately here.
        if (body != root.end() && body->is_object() && body->contains("instance"))
            reader.problem("/object/instance", "a template that extends another places no template of its own");
        return errors.size() == before;
    }
    if (body == root.end()) {
        reader.problem("", fmt::format("missing \"{}\"", body_key));
    } else {
        out.objects.resize(1);
        // Goes through read_entry, so the single object of a template may itself be a placed
        // template with overrides.
        reader.read_entry(*body, "/object", out.objects[0]);
    }
    return errors.size() == before;
}

bool read_document(const std::string& shown_file, const std::string& disk_file, std::string expected_name,
                   DocumentKind kind, SceneDocument& out, std::vector<std::string>& errors,
                   TemplateDocuments* templates) {
    std::string text, unread;
    if (!asset_files()->read(disk_file, text, unread)) {
        errors.push_back(fmt::format("{}: cannot be read", shown_file));
        return false;
    }
    return parse_document(shown_file, std::move(expected_name), kind, text, out, errors, templates);
}

}  // namespace eng::data
