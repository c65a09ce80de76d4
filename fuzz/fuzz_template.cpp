// Template files, read as the game reads them from assets/templates, beside copies of the shipped
// templates so that "extends" and "instance" reach real bases.
#include <cstdint>
#include <memory>

#include "engine/data/json_scene_source.hpp"
#include "fuzz/fuzz_support.hpp"
#include "platform/assets.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto root = [] {
        fuzz::quiet();
        auto r = fuzz::scratch() / "template-assets";
        std::filesystem::create_directories(r / "templates");
        std::filesystem::copy(fuzz::shipped_assets() / "templates", r / "templates",
                              std::filesystem::copy_options::overwrite_existing);
        eng::Assets::set_root(fuzz::shipped_assets());
        return r;
    }();
    fuzz::quiet();
    fuzz::write(root / "templates" / "Fuzz.json", std::string_view(reinterpret_cast<const char*>(data), size));
    // A fresh source each time: templates are cached once read.
    auto source = std::make_shared<eng::data::JsonSceneSource>(root);
    std::vector<std::string> errors;
    if (auto t = source->find_template("Fuzz", errors)) {
        eng::World world;
        world.instantiate(*t);
    }
    return 0;
}
