// Scene files: parse, merge placed templates, build in a scratch world, run every rule.
#include <cstdint>
#include <memory>

#include "engine/data/json_scene_source.hpp"
#include "fuzz/fuzz_support.hpp"
#include "platform/assets.hpp"

// Parses each input as a scene document whose templates come from the shipped assets, then checks
// the result. The source is built once and shared by all inputs, while the document and error list
// start empty each time.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto source = [] {
        fuzz::quiet();
        eng::Assets::set_root(fuzz::shipped_assets());
        return std::make_shared<eng::data::JsonSceneSource>(fuzz::shipped_assets());
    }();
    fuzz::quiet();
    std::string text(reinterpret_cast<const char*>(data), size);
    eng::data::SceneDocument doc;
    std::vector<std::string> errors;
    eng::data::parse_document("assets/scenes/Fuzz.json", "Fuzz", eng::data::DocumentKind::scene, text, doc, errors,
                              source.get());
    // Text that gave no JSON object at the root stops here.
    if (doc.root.is_object()) eng::data::check_document(doc, source.get(), true, {}, errors);
    return 0;
}
