#pragma once
// Scene-field loading and rule checking through the reflection lists, as the scene loader does.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/asset_context.hpp"
#include "platform/assets.hpp"
#include "platform/reflect.hpp"

namespace visuals_test {

using test_support::AssetContext;

// Loads each field of `fields` into the component; returns the first problem or "".
inline std::string load_fields(eng::Component& c, const nlohmann::json& fields) {
    AssetContext ctx;
    for (auto& [name, value] : fields.items()) {
        const eng::FieldInfo* f = c.type().find_field(name);
        if (!f || !f->load) return "no scene field " + name;
        if (auto problem = f->load(c, value, ctx); !problem.empty()) return name + ": " + problem;
    }
    return {};
}

struct Failures : eng::Validation {
    std::vector<std::string> rules;
    void fail(std::string rule) override { rules.push_back(std::move(rule)); }
};

inline std::vector<std::string> check_rules(const eng::Component& c) {
    Failures failures;
    for (auto* t = &c.type(); t; t = t->base())
        for (auto& rule : t->rules) rule(c, failures);
    return failures.rules;
}

}  // namespace visuals_test
