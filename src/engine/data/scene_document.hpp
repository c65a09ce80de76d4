#pragma once
// A scene or template file read into plain data and checked for shape: objects, transforms,
// component types and the JSON path of every part, before anything is created. Templates that
// extend another and objects that place a template ("instance": "@Name") arrive here already
// merged, so the builder sees one plain tree.
#include <nlohmann/json.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.hpp"
#include "platform/reflect.hpp"

namespace eng::data {

// References ("#id") resolve within a scope: a file's own objects are scope 0, every placed
// template gets a scope of its own, so two placements of one template each see their own ids.
struct ObjectId {
    int scope = 0;
    std::string id;
};

struct FieldValue {
    std::string key;
    const nlohmann::json* value = nullptr;  // held by the document or one of its bases
    int scope = 0;
    std::string path;  // JSON path of the value as messages show it
};

struct ComponentNode {
    const TypeInfo* type = nullptr;
    bool enabled = true;
    std::vector<FieldValue> fields;  // in file order; an override replaces a key in place
    std::string path;                // JSON path of the component entry
};

struct ObjectNode {
    std::vector<ObjectId> ids;  // empty when nothing refers to it
    std::string name;
    std::string tag = "Untagged";
    bool active = true;
    vec3 position{0};
    vec3 rotation_euler{0};
    vec3 scale{1};
    std::vector<ComponentNode> components;
    std::vector<ObjectNode> children;
    std::string path;  // JSON path of the object entry
};

struct SceneDocument {
    std::string file;  // as shown in messages: "assets/scenes/MainMenu.json"
    std::string name;  // the scene's or the template's name
    nlohmann::json root;
    std::vector<ObjectNode> objects;  // a template has exactly one
    int scope_count = 1;
    // Templates whose JSON the merged tree points into.
    std::vector<std::shared_ptr<const SceneDocument>> bases;
};

enum class DocumentKind { scene, template_object };

// Hands the reader the merged document of a template that a file extends or places.
class TemplateDocuments {
public:
    virtual ~TemplateDocuments() = default;
    // Null with `why` set ("unknown template \"X\"", a cycle) when there is no usable template;
    // the template's own problems go to `errors`.
    virtual std::shared_ptr<const SceneDocument> template_document(std::string_view name, std::string& why,
                                                                   std::vector<std::string>& errors) = 0;
};

// Reads the text of a scene or template file. Each problem becomes one message naming the file
// and the JSON path; returns false when there is any. Without `templates`, "extends" and
// "instance" are refused.
bool parse_document(std::string file, std::string expected_name, DocumentKind kind, const std::string& text,
                    SceneDocument& out, std::vector<std::string>& errors, TemplateDocuments* templates = nullptr);

// The same for a file on disk; a missing or unreadable file is one message.
bool read_document(const std::string& shown_file, const std::string& disk_file, std::string expected_name,
                   DocumentKind kind, SceneDocument& out, std::vector<std::string>& errors,
                   TemplateDocuments* templates = nullptr);

}  // namespace eng::data
