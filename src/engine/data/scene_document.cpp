#include "engine/data/scene_document.hpp"

#include <fmt/format.h>

#include <fstream>
#include <sstream>
#include <unordered_set>

#include "platform/registration.hpp"

namespace eng::data {

namespace {
using nlohmann::json;

class DocumentReader {
public:
    DocumentReader(SceneDocument& doc, std::vector<std::string>& errors) : doc_(doc), errors_(errors) {}

    void problem(const std::string& path, const std::string& what) {
        errors_.push_back(fmt::format("{}: {}: {}", doc_.file, path.empty() ? "/" : path, what));
    }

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

    void read_bool(const json& parent, const char* key, const std::string& path, bool& out) {
        auto it = parent.find(key);
        if (it == parent.end()) return;
        if (!it->is_boolean())
            problem(path + "/" + key, detail::expected("a boolean", *it));
        else
            out = it->get<bool>();
    }

    void read_vec3(const json& parent, const char* key, const std::string& path, vec3& out) {
        auto it = parent.find(key);
        if (it == parent.end()) return;
        auto err = detail::load_floats<3>(out, *it, "an array of 3 numbers");
        if (!err.empty()) problem(path + "/" + key, err);
    }

    void read_object(const json& j, const std::string& path, ObjectNode& node) {
        node.path = path;
        if (!j.is_object()) {
            problem(path, detail::expected("an object", j));
            return;
        }
        static const std::unordered_set<std::string> known{"id", "name", "tag", "active", "transform", "components",
                                                           "children"};
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!known.count(it.key())) problem(path + "/" + it.key(), "unknown key \"" + it.key() + "\"");

        if (read_string(j, "id", path, node.id)) {
            if (node.id.empty() || node.id.find(':') != std::string::npos)
                problem(path + "/id", "an id must be a non-empty name without ':'");
            else if (!ids_.insert(node.id).second)
                problem(path + "/id", "duplicate id \"" + node.id + "\"");
        }
        if (!read_string(j, "name", path, node.name) && !j.contains("name")) node.name = node.id.empty() ? "Object" : node.id;
        read_string(j, "tag", path, node.tag);
        read_bool(j, "active", path, node.active);

        if (auto t = j.find("transform"); t != j.end()) {
            std::string tpath = path + "/transform";
            if (!t->is_object()) {
                problem(tpath, detail::expected("an object", *t));
            } else {
                for (auto it = t->begin(); it != t->end(); ++it)
                    if (it.key() != "position" && it.key() != "rotation_euler" && it.key() != "scale")
                        problem(tpath + "/" + it.key(), "unknown key \"" + it.key() + "\"");
                read_vec3(*t, "position", tpath, node.position);
                read_vec3(*t, "rotation_euler", tpath, node.rotation_euler);
                read_vec3(*t, "scale", tpath, node.scale);
            }
        }

        if (auto cs = j.find("components"); cs != j.end()) {
            if (!cs->is_array()) {
                problem(path + "/components", detail::expected("an array", *cs));
            } else {
                for (std::size_t i = 0; i < cs->size(); ++i) {
                    ComponentNode c;
                    if (read_component((*cs)[i], path + "/components/" + std::to_string(i), c))
                        node.components.push_back(c);
                }
            }
        }

        if (auto ch = j.find("children"); ch != j.end()) {
            if (!ch->is_array()) {
                problem(path + "/children", detail::expected("an array", *ch));
            } else {
                node.children.resize(ch->size());
                for (std::size_t i = 0; i < ch->size(); ++i)
                    read_object((*ch)[i], path + "/children/" + std::to_string(i), node.children[i]);
            }
        }
    }

    bool read_component(const json& j, const std::string& path, ComponentNode& c) {
        c.path = path;
        if (!j.is_object()) {
            problem(path, detail::expected("an object", j));
            return false;
        }
        bool ok = true;
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "type" && it.key() != "enabled" && it.key() != "fields") {
                problem(path + "/" + it.key(), "unknown key \"" + it.key() + "\"");
                ok = false;
            }
        std::string type_name;
        if (!read_string(j, "type", path, type_name)) {
            if (!j.contains("type")) problem(path, "a component needs a \"type\"");
            return false;
        }
        c.type = TypeRegistry::find(type_name);
        if (!c.type) {
            problem(path + "/type", "unknown component type \"" + type_name + "\"");
            return false;
        }
        if (!c.type->create) {
            problem(path + "/type", "component type \"" + type_name + "\" cannot be created from scene data");
            return false;
        }
        read_bool(j, "enabled", path, c.enabled);
        if (auto f = j.find("fields"); f != j.end()) {
            if (!f->is_object()) {
                problem(path + "/fields", detail::expected("an object", *f));
                return false;
            }
            c.fields = &*f;
        }
        return ok;
    }

private:
    SceneDocument& doc_;
    std::vector<std::string>& errors_;
    std::unordered_set<std::string> ids_;
};

std::string parse_error_text(const json::parse_error& e) {
    // nlohmann prefixes "[json.exception.parse_error.101] "; the rest names line and column.
    std::string what = e.what();
    if (auto close = what.find("] "); what.rfind("[json.exception", 0) == 0 && close != std::string::npos)
        what = what.substr(close + 2);
    return what;
}
}  // namespace

bool parse_document(std::string file, std::string expected_name, DocumentKind kind, const std::string& text,
                    SceneDocument& out, std::vector<std::string>& errors) {
    out = SceneDocument{};
    out.file = std::move(file);
    out.name = std::move(expected_name);
    std::size_t before = errors.size();
    try {
        out.root = json::parse(text);
    } catch (const json::parse_error& e) {
        errors.push_back(fmt::format("{}: {}", out.file, parse_error_text(e)));
        return false;
    }
    DocumentReader reader(out, errors);
    const json& root = out.root;
    if (!root.is_object()) {
        reader.problem("", detail::expected("an object", root));
        return false;
    }
    const char* name_key = kind == DocumentKind::scene ? "scene" : "template";
    const char* body_key = kind == DocumentKind::scene ? "objects" : "object";
    for (auto it = root.begin(); it != root.end(); ++it)
        if (it.key() != name_key && it.key() != body_key)
            reader.problem("/" + it.key(), "unknown key \"" + it.key() + "\"");

    std::string declared;
    if (reader.read_string(root, name_key, "", declared)) {
        if (declared != out.name)
            reader.problem(std::string("/") + name_key,
                           fmt::format("the file names \"{}\" but is loaded as \"{}\"", declared, out.name));
    } else if (!root.contains(name_key)) {
        reader.problem("", fmt::format("missing \"{}\": the {} name", name_key,
                                       kind == DocumentKind::scene ? "scene" : "template"));
    }

    auto body = root.find(body_key);
    if (body == root.end()) {
        reader.problem("", fmt::format("missing \"{}\"", body_key));
    } else if (kind == DocumentKind::scene) {
        if (!body->is_array()) {
            reader.problem("/objects", detail::expected("an array", *body));
        } else {
            out.objects.resize(body->size());
            for (std::size_t i = 0; i < body->size(); ++i)
                reader.read_object((*body)[i], "/objects/" + std::to_string(i), out.objects[i]);
        }
    } else {
        out.objects.resize(1);
        reader.read_object(*body, "/object", out.objects[0]);
    }
    return errors.size() == before;
}

bool read_document(const std::string& shown_file, const std::string& disk_file, std::string expected_name,
                   DocumentKind kind, SceneDocument& out, std::vector<std::string>& errors) {
    std::ifstream in(disk_file, std::ios::binary);
    if (!in) {
        errors.push_back(fmt::format("{}: cannot be read", shown_file));
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parse_document(shown_file, std::move(expected_name), kind, text.str(), out, errors);
}

}  // namespace eng::data
