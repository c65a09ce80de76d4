/*
 * Checks how mesh renderers get, share and recolour materials, and how material files are loaded
 * or refused. Renderers given the same material share it until set_color gives one of them its own
 * copy; set_material drops that copy again. Further tests cover the material field of scene data,
 * the error texts for broken files written to a temporary folder, and the loading of each material
 * file in the assets folder. The asset root is static state shared by all of these tests, so each
 * one sets it, directly or through the fixture, before asking for an asset.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/visuals.hpp"
#include "platform/world.hpp"
#include "visuals/visuals_test_support.hpp"

namespace {

using eng::Color;
using eng::MeshRenderer;

class MaterialTest : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so the root is right even after MaterialFiles has
    // pointed it at its temporary folder.
    void SetUp() override { eng::Assets::set_root(std::filesystem::path(TR_SOURCE_DIR) / "assets"); }
    eng::MaterialRef material(const std::string& name) {
        std::string error;
        auto m = eng::Assets::get_as<eng::Material>("material", name, error);
        // A failed load is reported here with the loader's own message, but the empty reference is
        // still returned, so a caller that uses it at once will crash after the report.
        EXPECT_TRUE(m) << error;
        return m;
    }
    eng::World world;
};

TEST_F(MaterialTest, ColourChangeGivesOnlyThatRendererItsOwnCopy) {
    auto shared = material("CarPaint");
    // A copy by value, taken before any recolouring. A reference would follow the shared material
    // and hide a change made to it.
    const Color original = shared->color;
    auto& a = world.create_object("CarA").add_component<MeshRenderer>();
    auto& b = world.create_object("CarB").add_component<MeshRenderer>();
    a.set_material(shared);
    b.set_material(shared);

    // From here material() is the private copy that CarA draws with, while shared_material() still
    // answers with the one that was assigned.
    a.set_color({0, 0, 1, 1});
    EXPECT_EQ(a.color(), (Color{0, 0, 1, 1}));
    EXPECT_TRUE(a.has_own_material());
    EXPECT_NE(a.material(), shared);
    EXPECT_EQ(a.shared_material(), shared);

    EXPECT_FALSE(b.has_own_material());
    EXPECT_EQ(b.material(), shared);
    EXPECT_EQ(b.color(), original);
    EXPECT_EQ(shared->color, original);
    // The asset cache still hands out the untouched material.
    EXPECT_EQ(material("CarPaint")->color, original);

    // A second change reuses the copy instead of making another.
    auto copy = a.material();
    a.set_color({0, 1, 0, 1});
    EXPECT_EQ(a.material(), copy);
    EXPECT_EQ(b.color(), original);
}

// The state dump shows the colour each renderer draws with, so a recolour can be checked headless;
// scene data cannot set it (the material does).
TEST_F(MaterialTest, TheDumpShowsTheColourDrawnAfterARecolourAndSceneDataCannotSetIt) {
    auto& a = world.create_object("CarA").add_component<MeshRenderer>();
    auto& b = world.create_object("CarB").add_component<MeshRenderer>();
    a.set_material(material("CarPaint"));
    b.set_material(material("CarPaint"));
    const eng::FieldInfo* color = a.type().find_field("color");
    ASSERT_NE(color, nullptr);
    EXPECT_FALSE(color->scene_value);
    // The dump is a list of red, green, blue and alpha. It is kept from before the recolour as the
    // baseline for both cars.
    const nlohmann::json paint = color->dump(a);
    EXPECT_EQ(paint, color->dump(b));
    EXPECT_EQ(paint, nlohmann::json::array({material("CarPaint")->color.r, material("CarPaint")->color.g,
                                            material("CarPaint")->color.b, material("CarPaint")->color.a}));

    // 0.25, 0.5 and 0.75 are exact in binary, so the dumped numbers can be compared without a
    // tolerance.
    a.set_color({0.25f, 0.5f, 0.75f, 1});
    EXPECT_EQ(color->dump(a), nlohmann::json::array({0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(color->dump(b), paint) << "the other renderer of the shared material keeps its colour";
    // Assigning the very material it already shared is enough to drop the copy; the name need not
    // change.
    a.set_material(material("CarPaint"));
    EXPECT_EQ(color->dump(a), paint) << "a new material drops the recolour";

    EXPECT_EQ(visuals_test::load_fields(a, {{"color", {1, 0, 0, 1}}}), "no scene field color");
}

TEST_F(MaterialTest, ReplacingTheMaterialDropsTheOwnCopy) {
    auto& ground = world.create_object("Ground").add_component<MeshRenderer>();
    auto& other = world.create_object("Other").add_component<MeshRenderer>();
    ground.set_material(material("Ground"));
    other.set_material(material("Ground"));
    // Without this recolour there would be no copy to drop, and the has_own_material() check below
    // would prove nothing.
    ground.set_color({1, 0, 0, 1});
    ground.set_material(material("Desert"));
    EXPECT_FALSE(ground.has_own_material());
    EXPECT_EQ(ground.material()->name, "Desert");
    EXPECT_EQ(other.material()->name, "Ground");
}

TEST_F(MaterialTest, ColourWithoutAnyMaterialStillMakesACopy) {
    auto& r = world.create_object("Bare").add_component<MeshRenderer>();
    EXPECT_EQ(r.color(), Color{});
    // There is no material to copy from, so the renderer gets one of its own that holds the
    // colour, and shared_material() stays empty.
    r.set_color({0.5f, 0.5f, 0.5f, 1});
    EXPECT_EQ(r.color(), (Color{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_FALSE(r.shared_material());
}

TEST_F(MaterialTest, SceneFieldsNameMaterialsAndReportBadNames) {
    auto& r = world.create_object("Road").add_component<MeshRenderer>();
    struct Case {
        nlohmann::json fields;
        std::string problem_part;  // "" for success
    };
    // A null material is accepted, while a name that climbs out of the folder is reported like any
    // unknown name, though CarPaint itself exists.
    const Case cases[] = {
        {{{"material", "Desert"}, {"shape", "plane"}}, ""},
        {{{"material", nullptr}}, ""},
        {{{"material", "NoSuchMaterial"}}, "no material named \"NoSuchMaterial\""},
        {{{"material", 3}}, "expected a material name, got an integer"},
        {{{"material", "../CarPaint"}}, "no material named"},
    };
    for (const auto& c : cases) {
        auto problem = visuals_test::load_fields(r, c.fields);
        // An empty part would be found in any message, so success needs an exact comparison of its
        // own.
        if (c.problem_part.empty())
            EXPECT_EQ(problem, "") << c.fields.dump();
        else
            EXPECT_NE(problem.find(c.problem_part), std::string::npos) << c.fields.dump() << " gave: " << problem;
    }
    // The cases above ended with null and refused names, so a known material is loaded again
    // before the dump is checked. The dump gives back the same name that scene data uses.
    visuals_test::load_fields(r, {{"material", "Desert"}});
    EXPECT_EQ(r.material()->name, "Desert");
    const eng::FieldInfo* f = r.type().find_field("material");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->dump(r), "Desert");
}

TEST(MaterialFiles, BadFilesNameTheFileAndKey) {
    auto dir = std::filesystem::temp_directory_path() / "tr_material_files";
    // The folder is laid out like the real asset root, with a materials folder inside. A folder
    // left by an earlier run is no error here.
    std::filesystem::create_directories(dir / "materials");
    struct Case {
        const char* name;
        std::string text;
        const char* problem_part;
    };
    // Most messages start with "assets/" although the root is a temporary folder, so that prefix
    // does not come from the real path. In NotJson the brace is column 1, the space column 2 and
    // the unquoted key column 3, where parsing fails. 1e400 is beyond the range of a double, whose
    // largest value is about 1.8e308. Deep nests 200 lists, and the path in its message must run
    // at least ten levels down.
    const Case cases[] = {
        {"NotJson", "{ color: ", "assets/materials/NotJson.json: parse error at line 1, column 3"},
        {"NotObject", "[1]", "assets/materials/NotObject.json: /: expected an object, got an array"},
        {"BadColour", R"({"color": [1, "x", 0]})", "assets/materials/BadColour.json: /color: expected a colour"},
        {"Typo", R"({"colour": [1, 0, 0]})", "assets/materials/Typo.json: /colour: unknown key \"colour\""},
        {"HugeNumber", R"({"color": [1, 1e400, 0]})", "assets/materials/HugeNumber.json: /color/1: number out of range: 1e400"},
        {"TwiceGiven", "{\"color\": [1, 0, 0],\n \"color\": [0, 1, 0]}",
         "assets/materials/TwiceGiven.json: /color: duplicate key \"color\" (line 1, and again at line 2)"},
        {"Deep", std::string(200, '[') + std::string(200, ']'), "assets/materials/Deep.json: /0/0/0/0/0/0/0/0/0/0"},
        {"NoTexture", R"({"texture": "nope"})", "materials/NoTexture.json: /texture: no texture named \"nope\""},
        {"OutsideTexture", R"({"texture": "../grass"})", "/texture: no texture named \"../grass\""},
        {"FlatScale", R"({"texture_scale": 0})", "materials/FlatScale.json: /texture_scale: expected a number"},
    };
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete on disk before the loader opens them.
    for (const auto& c : cases) std::ofstream(dir / "materials" / (std::string(c.name) + ".json")) << c.text;
    eng::Assets::set_root(dir);
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(eng::Assets::get("material", c.name, error)) << c.name;
        EXPECT_NE(error.find(c.problem_part), std::string::npos) << c.name << " gave: " << error;
    }
    std::string error;
    EXPECT_FALSE(eng::Assets::get("material", "Missing", error));
    EXPECT_NE(error.find("materials/Missing.json is missing"), std::string::npos) << error;
    // The root still points at the folder removed here, so a test that runs later must set its own
    // root first.
    std::filesystem::remove_all(dir);
}

TEST(ShippedMaterials, EveryMaterialFileLoads) {
    auto root = std::filesystem::path(TR_SOURCE_DIR) / "assets";
    eng::Assets::set_root(root);
    int count = 0;
    for (auto& entry : std::filesystem::directory_iterator(root / "materials")) {
        // The asset name is the file name without its extension: CarPaint.json is asked for as
        // CarPaint. Folders below materials are not searched.
        if (entry.path().extension() != ".json") continue;
        std::string error;
        EXPECT_TRUE(eng::Assets::get("material", entry.path().stem().string(), error)) << error;
        ++count;
    }
    // Without this the test would pass on an empty folder, having loaded nothing.
    EXPECT_GT(count, 0);
}

}  // namespace
