// Material files, through the asset kind the scenes use.
#include <cstdint>

#include "fuzz/fuzz_support.hpp"
#include "platform/assets.hpp"

// Writes each input to a scratch folder as a material file and loads it by name. The folder and
// assets root are set once per process, while the cache is dropped for every input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto root = [] {
        fuzz::quiet();
        auto r = fuzz::scratch() / "material-assets";
        std::filesystem::create_directories(r / "materials");
        eng::Assets::set_root(r);
        return r;
    }();
    fuzz::quiet();
    fuzz::write(root / "materials" / "Fuzz.json", std::string_view(reinterpret_cast<const char*>(data), size));
    eng::Assets::clear_cache();
    std::string error;
    eng::Assets::get("material", "Fuzz", error);
    return 0;
}
