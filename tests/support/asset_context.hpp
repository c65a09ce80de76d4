#pragma once
// A load context for field tests: assets resolve through the real asset registry, while object,
// component and template references resolve to nothing.
#include <memory>
#include <string>
#include <string_view>

#include "platform/assets.hpp"
#include "platform/reflect.hpp"

namespace test_support {

struct AssetContext : eng::LoadContext {
    eng::ObjectRef object(std::string_view) override { return {}; }
    eng::Component* component(std::string_view, std::string_view) override { return nullptr; }
    std::shared_ptr<const eng::Template> template_named(std::string_view) override { return nullptr; }
    std::shared_ptr<const void> asset(std::string_view kind, std::string_view name) override {
        std::string error;
        return eng::Assets::get(kind, name, error);
    }
};

}  // namespace test_support
