/*
 * Checks the model files under assets/models and the loader that reads them. load_model_file()
 * turns an .obj file into parts, each with a mesh, a material name and perhaps a texture path,
 * along with the bounds of the whole model; read_picture() then decodes the textures. Both return
 * false and put the file's name in the error text when a file is no use. The tests read the source
 * tree directly, so a changed asset can fail them without any change to the code.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "app/window/model_file.hpp"
#include "app/window/texture_cache.hpp"
#include "platform/visuals.hpp"

namespace {

using app::window::ModelFile;
using eng::vec3;

// Built from TR_SOURCE_DIR, so the models are found whatever the working directory is.
const std::filesystem::path models_dir = std::filesystem::path(TR_SOURCE_DIR) / "assets" / "models";

// A failed load is recorded but does not stop the test, as GoogleTest's fatal checks work only in
// functions returning void. The caller still gets a model back, perhaps an empty one.
ModelFile load(const std::string& name) {
    ModelFile model;
    std::string error;
    EXPECT_TRUE(app::window::load_model_file(models_dir / (name + ".obj"), model, error)) << error;
    return model;
}

TEST(ShippedModels, EveryModelLoadsWithUnitNormalsAndReadableTextures) {
    int count = 0;
    // A set, so a texture shared by several models is decoded once.
    std::set<std::filesystem::path> textures;
    for (auto& entry : std::filesystem::directory_iterator(models_dir)) {
        if (entry.path().extension() != ".obj") continue;
        SCOPED_TRACE(entry.path().filename().string());
        ModelFile model = load(entry.path().stem().string());
        ASSERT_FALSE(model.parts.empty());
        for (const auto& part : model.parts) {
            EXPECT_FALSE(part.material.empty());
            EXPECT_EQ(part.mesh.vertices.size() % 3, 0u);
            for (const auto& v : part.mesh.vertices) EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-3f) << part.material;
            // A part may have no texture; only paths that are given must lead to a readable
            // picture.
            if (!part.texture.empty()) textures.insert(part.texture);
        }
        ++count;
    }
    // Guards against a folder that is nearly empty, where the loop above would pass having checked
    // little.
    EXPECT_GE(count, 30);
    EXPECT_FALSE(textures.empty());
    for (const auto& file : textures) {
        app::window::Picture picture;
        std::string error;
        EXPECT_TRUE(app::window::read_picture(file, picture, error)) << error;
        EXPECT_GT(picture.width, 0);
        // Four values for each pixel: a 2 x 2 picture holds 16.
        EXPECT_EQ(picture.rgba.size(), static_cast<std::size_t>(picture.width * picture.height * 4));
    }
}

// What the templates and scenes rely on when they place a model.
TEST(ShippedModels, ModelsKeepTheirPlacementConventions) {
    struct Case {
        const char* name;
        vec3 low, high;      // expected bounds, within `slack` metres
        float slack;
        bool painted;        // has a part in the renderer's colour
    };
    // The origin is part of each model's contract. Drum, crate, road and arch stand on y = 0, so
    // placing them at ground height needs no offset; moving a model's origin shifts it wherever it
    // is placed.
    const Case cases[] = {
        {"car_sport", {-0.95f, 0.3f, -2.15f}, {0.95f, 1.35f, 2.2f}, 0.15f, true},
        {"car_offroad", {-1.0f, 0.4f, -2.3f}, {1.0f, 2.0f, 2.0f}, 0.15f, true},
        {"wheel", {-0.16f, -0.42f, -0.42f}, {0.16f, 0.42f, 0.42f}, 0.04f, false},  // centred on its axle (x)
        {"drum", {-0.32f, 0, -0.32f}, {0.32f, 0.91f, 0.32f}, 0.03f, true},
        {"crate", {-0.55f, 0, -0.55f}, {0.55f, 1.0f, 0.55f}, 0.1f, false},
        {"road_straight", {-4.4f, 0, -10}, {4.4f, 0.14f, 10}, 0.05f, false},
        {"checkpoint_arch", {-5.9f, 0, -0.5f}, {5.9f, 5.5f, 0.5f}, 0.1f, true},
        {"humanoid_leg", {-0.08f, -0.9f, -0.08f}, {0.08f, 0, 0.17f}, 0.03f, true},  // hangs from the hip
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelFile model = load(c.name);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(model.low[axis], c.low[axis], c.slack) << "axis " << axis;
            EXPECT_NEAR(model.high[axis], c.high[axis], c.slack) << "axis " << axis;
        }
        // One painted part is enough for true, while false requires that no part is painted.
        bool painted = false;
        for (const auto& part : model.parts) painted = painted || part.painted;
        EXPECT_EQ(painted, c.painted);
    }
}

TEST(ModelFiles, AFileThatIsMissingOrHoldsNoTrianglesIsNamed) {
    auto dir = std::filesystem::temp_directory_path() / "tr_model_files";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "empty.obj") << "# nothing here\n";
    // Well-formed content with vertices and a line but no face, so it has to be refused for lack
    // of triangles and not for bad syntax.
    std::ofstream(dir / "lines.obj") << "v 0 0 0\nv 1 0 0\nl 1 2\n";
    for (const char* name : {"missing.obj", "empty.obj", "lines.obj"}) {
        ModelFile model;
        std::string error;
        EXPECT_FALSE(app::window::load_model_file(dir / name, model, error)) << name;
        EXPECT_NE(error.find(name), std::string::npos) << error;
    }
    app::window::Picture picture;
    std::string error;
    // The extension is right and only the content is wrong, so the refusal has to come from
    // decoding.
    std::ofstream(dir / "bad.png") << "not a picture";
    EXPECT_FALSE(app::window::read_picture(dir / "bad.png", picture, error));
    EXPECT_NE(error.find("bad.png"), std::string::npos) << error;
    std::filesystem::remove_all(dir);
}

// Names must be bare. "../models/car_sport" leads back to a model that does exist, so checking
// only whether the file is there would accept it.
TEST(ShippedModels, RenderersNameOnlyModelsThatExist) {
    auto root = std::filesystem::path(TR_SOURCE_DIR) / "assets";
    EXPECT_TRUE(eng::MeshRenderer::model_exists(root, "car_sport"));
    for (const char* bad : {"", "no_such_model", "../models/car_sport", "textures/grass", ".."})
        EXPECT_FALSE(eng::MeshRenderer::model_exists(root, bad)) << bad;
}

}  // namespace
