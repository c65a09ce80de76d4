// Damaged scene files never crash the game: every shipped scene, mutated many ways (values of the
// wrong kind, out-of-range numbers, missing references, removed keys, truncated text), either is
// refused with messages or loads and runs a few seconds of frames, with the real behaviours and
// backends behind it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>
#include <random>

#include "app/asset_check.hpp"
#include "platform/assets.hpp"
#include "platform/class_state.hpp"
#include "platform/log.hpp"
#include "platform/settings.hpp"
#include "platform/world.hpp"
#include "support/scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Every value of the document, as JSON pointers.
void collect_pointers(const json& node, const json::json_pointer& at, std::vector<json::json_pointer>& out) {
    // A node is added before its children, so the document root is entry 0. mutate() relies on
    // that to leave the root out of its draw.
    out.push_back(at);
    if (node.is_object())
        for (auto& [key, value] : node.items()) collect_pointers(value, at / key, out);
    else if (node.is_array())
        for (std::size_t i = 0; i < node.size(); ++i) collect_pointers(node[i], at / i, out);
}

// One damage of the kind a hand edit could make.
json replacement(std::mt19937& rng) {
    static const json choices[] = {nullptr, true, -1, 0, 7, 2147483647, -2147483648, 1e300, -0.5,
                                   "", "#nowhere", "@Nothing", "#nowhere:Text", "text", json::array(),
                                   json::array({1, 2}), json::array({"#nowhere"}), json::object(),
                                   json::object({{"type", "NoSuchType"}})};
    // The distribution includes both bounds, hence the size less one.
    return choices[std::uniform_int_distribution<std::size_t>(0, std::size(choices) - 1)(rng)];
}

// Returns the text of a damaged copy and leaves the original as it was, so damage does not build
// up from round to round.
std::string mutate(const json& original, std::mt19937& rng) {
    json doc = original;
    std::vector<json::json_pointer> pointers;
    collect_pointers(doc, json::json_pointer(), pointers);
    int damages = std::uniform_int_distribution<int>(1, 3)(rng);
    for (int d = 0; d < damages; ++d) {
        // Starting at 1 skips the root, so a replacement cannot swap out the whole document.
        const auto& at = pointers[std::uniform_int_distribution<std::size_t>(1, pointers.size() - 1)(rng)];
        // The pointers were collected before any damage. An earlier hit may have removed or
        // replaced a parent of this one, and then this damage is simply dropped.
        if (!doc.contains(at)) continue;
        // One draw in five removes a key instead of changing its value. An array element is left
        // alone in that case, so the draw has no effect.
        if (std::uniform_int_distribution<int>(0, 4)(rng) == 0) {
            json& parent = doc[at.parent_pointer()];
            if (parent.is_object()) parent.erase(at.back());
            continue;
        }
        doc[at] = replacement(rng);
    }
    std::string text = doc.dump(1);
    // One text in ten is cut at a random length, anywhere from empty to complete.
    if (std::uniform_int_distribution<int>(0, 9)(rng) == 0)
        text.resize(std::uniform_int_distribution<std::size_t>(0, text.size())(rng));  // a cut-off save
    return text;
}

std::vector<std::string> shipped_scene_names() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(TR_SOURCE_DIR) / "assets" / "scenes"))
        if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// One case per shipped scene, so the scenes are damaged side by side and a slow one (a big level on
// a sanitizer build) does not hold up the rest.
class MutatedScenes : public ::testing::TestWithParam<std::string> {};

TEST_P(MutatedScenes, AreRefusedOrRunButNeverCrash) {
    const std::string name = GetParam();
    const fs::path shipped = fs::path(TR_SOURCE_DIR) / "assets";
    test_support::ScratchDir dir("tr-mutated-" + name);
    const fs::path assets = dir / "assets";
    fs::copy(shipped, assets, fs::copy_options::recursive);
    eng::Assets::set_root(assets);
    eng::reload_settings();

    std::mt19937 rng(static_cast<std::uint32_t>(20261223 + std::hash<std::string>{}(name) % 100000));
    int refused = 0, ran = 0;
    const json original = json::parse(test_support::read_file(shipped / "scenes" / (name + ".json")));
    for (int round = 0; round < 40; ++round) {
        test_support::write_file(assets / "scenes" / (name + ".json"), mutate(original, rng));
        eng::ClassState::reset_all();
        eng::World world;
        world.set_data_dir(dir / "data");
        eng::SystemFactories::install_all(world, eng::SystemOptions{});
        app::install_scene_files(world, assets);
        world.load_scene(name);
        world.step(1.0 / 60);
        if (world.scene_name() != name) {
            ++refused;
            continue;
        }
        ++ran;
        for (int f = 0; f < 180; ++f) world.step(1.0 / 60);
        (void)world.dump_state();
    }
    std::printf("mutated %s: %d refused, %d loaded and ran\n", name.c_str(), refused, ran);
    EXPECT_GT(refused, 0);
    EXPECT_GT(ran, 0) << "some damages must still leave a loadable scene, or the run tests nothing past the loader";
    eng::Assets::set_root(shipped);
    eng::reload_settings();
}

INSTANTIATE_TEST_SUITE_P(Shipped, MutatedScenes, ::testing::ValuesIn(shipped_scene_names()),
                         [](const ::testing::TestParamInfo<std::string>& scene) { return scene.param; });

}  // namespace
