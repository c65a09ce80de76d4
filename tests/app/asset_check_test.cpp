// --check-assets on small assets folders: world limits, build-list entries, and the assets root.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "app/asset_check.hpp"
#include "data/scene_fixture.hpp"
#include "platform/assets.hpp"

namespace {

using testdata::AssetsFolder;

// Builds the JSON of one walkable ground object. Both arguments are pasted in as raw JSON text:
// transform must be a whole object, while collider_fields must be bare "key": value pairs, because
// it lands inside the braces of fields. Passing it replaces the default size.
std::string ground(const std::string& transform, const std::string& collider_fields = R"("size": [10, 1, 10])") {
    return R"({"name": "Ground", "transform": )" + transform +
           R"(, "components": [{"type": "BoxCollider", "fields": {"walkable": true, )" + collider_fields + "}}]}";
}

struct CheckCase {
    const char* label;
    std::string objects;
    std::string problem;  // empty: the folder is valid
};

TEST(AssetCheck, RefusesPlacementsPastTheWorldLimitsNamingObjectAndField) {
    const std::string f = "assets/scenes/Level.json: ";
    // The limits apply to world values, not to the numbers as written. Two nested scales of 200
    // are each allowed, but multiply to 40000, past 10000. A collider size of 100 under a scale of
    // 5000 reaches 500000, past 200000, although that scale alone is allowed.
    const std::vector<CheckCase> cases = {
        {"ordinary ground", ground(R"({"position": [100, 0, -50], "scale": [10, 1, 10]})"), ""},
        {"walkable collider scaled to 1e8", ground(R"({"scale": [1e8, 1e8, 1e8]})"),
         f + "/objects/0/transform/scale: object \"Ground\": world scale [100000000, 100000000, 100000000] is past 10000 on an axis"},
        {"far away", ground(R"({"position": [0, 0, 250000]})"),
         f + "/objects/0/transform/position: object \"Ground\": world position [0, 0, 250000] lies past 100000 on an axis"},
        {"huge collider", ground("{}", R"("size": [1e6, 1, 1])"),
         f + "/objects/0/components/0/fields/size: object \"Ground\": BoxCollider.size reaches 1000000 in the world (scaled by 1), past 200000"},
        {"scales multiply down the tree",
         R"({"name": "Big", "transform": {"scale": [200, 1, 1]}, "children": [{"name": "Bigger", "transform": {"scale": [200, 1, 1]}}]})",
         f + "/objects/0/children/0/transform/scale: object \"Big/Bigger\": world scale [40000, 1, 1] is past 10000 on an axis"},
        {"collider size times scale", ground(R"({"scale": [5000, 1, 1]})", R"("size": [100, 1, 1])"),
         f + "/objects/0/components/0/fields/size: object \"Ground\": BoxCollider.size reaches 500000 in the world (scaled by 5000), past 200000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        AssetsFolder folder;
        folder.write("build_list.json", R"({"scenes": ["Level"]})");
        // The case's object is the first in the list, which is why the expected paths begin at
        // /objects/0.
        folder.scene("Level", R"({"scene": "Level", "objects": [)" + c.objects + "]}");
        std::ostringstream out;
        int code = app::check_assets(folder.root(), out);
        if (c.problem.empty()) {
            EXPECT_EQ(code, 0) << out.str();
        } else {
            EXPECT_EQ(code, 1);
            // The added line break makes the match run to the end of the output line, so extra
            // text after the expected message fails the case.
            EXPECT_THAT(out.str(), ::testing::HasSubstr(c.problem + "\n")) << out.str();
        }
    }
}

TEST(AssetCheck, NamesTheBuildListForAMissingSceneAndFindsMaterialsUnderItsOwnRoot) {
    AssetsFolder folder;
    std::filesystem::create_directories(folder.root() / "materials");
    folder.write("materials/Paint.json", R"({"color": [1, 0, 0]})");
    // "Gone" is listed but never written, and as the second entry it has to be reported as
    // /scenes/1.
    folder.write("build_list.json", R"({"scenes": ["Level", "Gone"]})");
    folder.scene("Level", R"({"scene": "Level", "objects": [{"components": [{"type": "MeshRenderer", "fields": {"material": "Paint"}}]}]})");
    AssetsFolder elsewhere;  // what a check run from another folder used to read materials from
    // The global root now points at a folder without materials. If the check looked there and not
    // under the root it is given, Paint would be reported as a second problem.
    eng::Assets::set_root(elsewhere.root());
    std::ostringstream out;
    EXPECT_EQ(app::check_assets(folder.root(), out), 1);
    // Comparing the whole output, down to the count in its last line, shows that the missing scene
    // is the only complaint.
    EXPECT_EQ(out.str(), "assets/build_list.json: /scenes/1: there is no assets/scenes/Gone.json\n1 problem in the assets\n");
}

}  // namespace
