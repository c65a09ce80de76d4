#include "engine/data/json_template.hpp"

#include "platform/log.hpp"

namespace eng::data {

GameObject& JsonTemplate::build(World& world) const {
    std::vector<std::string> errors;
    auto library = library_.lock();
    BuiltTree tree = build_document(world, *doc_, library.get(), false, errors);
    // The file was checked when it was first read; anything here is a change since.
    for (auto& e : errors) Log::error(e);
    return *tree.roots.front();
}

}  // namespace eng::data
