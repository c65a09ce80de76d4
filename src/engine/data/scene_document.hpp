#pragma once
// A scene or template file read into plain data and checked for shape: objects, transforms,
// component types and the JSON path of every part, before anything is created.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/math.hpp"
#include "platform/reflect.hpp"

namespace eng::data {

struct ComponentNode {
    const TypeInfo* type = nullptr;
    bool enabled = true;
    const nlohmann::json* fields = nullptr;  // an object, or null when the file gives none
    std::string path;                        // JSON path of the component entry
};

struct ObjectNode {
    std::string id;  // empty when nothing refers to it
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
};

enum class DocumentKind { scene, template_object };

// Reads the text of a scene or template file. Each problem becomes one message naming the file
// and the JSON path; returns false when there is any.
bool parse_document(std::string file, std::string expected_name, DocumentKind kind, const std::string& text,
                    SceneDocument& out, std::vector<std::string>& errors);

// The same for a file on disk; a missing or unreadable file is one message.
bool read_document(const std::string& shown_file, const std::string& disk_file, std::string expected_name,
                   DocumentKind kind, SceneDocument& out, std::vector<std::string>& errors);

}  // namespace eng::data
