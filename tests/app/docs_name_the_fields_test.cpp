// The field lists of docs/SCENES.md and docs/MODELS.md name exactly the fields a scene file can
// set on those components, as the reflection registers them: a field added, renamed or dropped in
// the code or in the doc fails here, naming the field and the side it is missing on.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "platform/reflect.hpp"

namespace {

std::string read_doc(const std::string& name) {
    std::ifstream in(std::string(TR_SOURCE_DIR) + "/docs/" + name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text from `from` (included) to the next `to` after it; empty when either is missing.
std::string between(const std::string& text, const std::string& from, const std::string& to) {
    const auto start = text.find(from);
    if (start == std::string::npos) return {};
    const auto end = text.find(to, start + from.size());
    if (end == std::string::npos) return {};
    return text.substr(start, end - start);
}

// Every name written as `name` in the text.
std::set<std::string> quoted_names(const std::string& text) {
    std::set<std::string> names;
    static const std::regex quoted("`([a-z][a-z_]*)`");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), quoted); it != std::sregex_iterator(); ++it)
        names.insert((*it)[1]);
    return names;
}

// The first column of each row of a Markdown table.
std::string first_column(const std::string& table) {
    std::string out;
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("| `", 0) == 0) out += line.substr(0, line.find('|', 1)) + "\n";
    return out;
}

std::set<std::string> scene_fields(const char* type) {
    std::set<std::string> names;
    const eng::TypeInfo* info = eng::TypeRegistry::find(type);
    if (!info) return names;
    for (const eng::FieldInfo* field : info->all_fields())
        if (field->scene_value) names.insert(field->name);
    return names;
}

std::string missing(const std::set<std::string>& have, const std::set<std::string>& want, const char* where) {
    std::string out;
    for (const auto& name : have)
        if (!want.count(name)) out += "\n  " + name + ": missing from " + where;
    return out;
}

TEST(DocsNameTheFields, SceneAndModelDocsListEveryFieldOfTheirComponents) {
    const std::string scenes = read_doc("SCENES.md"), models = read_doc("MODELS.md");
    ASSERT_FALSE(scenes.empty() || models.empty()) << "the docs cannot be read";
    // "`RoadPlacement {road, distance, ...}`": the names inside the braces, each as if quoted.
    std::string road_placement;
    std::string braces = between(scenes, "`RoadPlacement {", "}`");
    braces = braces.substr(std::min(braces.size(), braces.find('{') + 1));
    static const std::regex word("[a-z][a-z_]*");
    for (auto it = std::sregex_iterator(braces.begin(), braces.end(), word); it != std::sregex_iterator();
         ++it)
        road_placement += "`" + it->str() + "` ";
    struct Case {
        const char* doc;
        const char* type;
        std::string listed;  // the part of the doc that lists the type's fields
    };
    const std::vector<Case> cases = {
        {"SCENES.md, the Road table", "Road", first_column(between(scenes, "| field | meaning |", "\n\n"))},
        {"SCENES.md, RoadPlacement {...}", "RoadPlacement", road_placement},
        {"MODELS.md, the particle systems", "ParticleSystem",
         between(models, "Particle systems are plain scene data", "\n\n")},
        {"MODELS.md, the Atmosphere", "Atmosphere", between(models, "An `Atmosphere` component", "wins")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.doc);
        const auto documented = quoted_names(c.listed), registered = scene_fields(c.type);
        ASSERT_FALSE(documented.empty())
            << "the doc no longer lists these fields the way this test reads them";
        ASSERT_FALSE(registered.empty()) << c.type << " is not registered";
        EXPECT_EQ(missing(registered, documented, c.doc) + missing(documented, registered, c.type), "");
    }
}

}  // namespace
