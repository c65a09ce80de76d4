/*
 * Checks the built-in shapes and the table that builds models out of them. make_primitive() fills
 * a plain triangle list, three vertices to a triangle, which the tests measure for size, normals
 * and winding. ModelLibrary::parts() turns a name into shapes with local matrices, and any name it
 * does not know still yields something to draw.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/window/model_library.hpp"
#include "app/window/primitive_mesh.hpp"
#include "platform/visuals.hpp"

namespace {

using app::window::MeshData;
using app::window::ModelLibrary;
using eng::vec3;

// The shapes are centred on the origin, so half_extent gives both bounds: the cylinder's 1.0 in y
// means it runs from -1 to 1.
struct PrimitiveCase {
    std::string shape;
    std::size_t vertices;
    vec3 half_extent;  // of the bounding box
    bool closed;       // every normal points away from the centre
};

class PrimitiveMesh : public ::testing::TestWithParam<PrimitiveCase> {};

TEST_P(PrimitiveMesh, HasWholeTrianglesUnitNormalsAndTheExpectedSize) {
    const PrimitiveCase& c = GetParam();
    MeshData mesh;
    ASSERT_TRUE(app::window::make_primitive(c.shape, mesh));
    EXPECT_EQ(mesh.vertices.size(), c.vertices);
    // Fatal, because the triangle loop below reads vertices i + 1 and i + 2.
    ASSERT_EQ(mesh.vertices.size() % 3, 0u);

    // The bounds start inside out, so the first vertex sets both.
    vec3 low{1e9f}, high{-1e9f};
    for (const auto& v : mesh.vertices) {
        EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f) << c.shape;
        low = glm::min(low, v.position);
        high = glm::max(high, v.position);
    }
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(low[axis], -c.half_extent[axis], 1e-4f) << c.shape << " axis " << axis;
        EXPECT_NEAR(high[axis], c.half_extent[axis], 1e-4f) << c.shape << " axis " << axis;
    }

    for (std::size_t i = 0; i < mesh.vertices.size(); i += 3) {
        vec3 a = mesh.vertices[i].position, b = mesh.vertices[i + 1].position, d = mesh.vertices[i + 2].position;
        vec3 face = glm::cross(b - a, d - a);
        // A triangle without area would also turn normalize(face) below into NaN.
        EXPECT_GT(glm::length(face), 1e-6f) << c.shape << ": triangle " << i / 3 << " has no area";
        vec3 centroid = (a + b + d) / 3.0f;
        // One corner's normal stands for the triangle. On curved shapes it leans away from the
        // flat face, and the 0.9 limit below allows about 26 degrees.
        vec3 normal = mesh.vertices[i].normal;
        // The closed shapes are convex around the origin, so a triangle's centroid itself points
        // outwards. The plane lies at y = 0, where this product is 0, and is left out.
        if (c.closed) {
            EXPECT_GT(glm::dot(normal, centroid), 0) << c.shape << ": triangle " << i / 3 << " faces inwards";
        }
        // Faces of one triangle agree with its normal up to its sign (both sides are drawn).
        EXPECT_GT(std::abs(glm::dot(glm::normalize(face), normal)), 0.9f) << c.shape << " triangle " << i / 3;
    }
}

// Counts are of unmerged vertices: the cylinder has 144 + 144 = 288, the sphere (576 - 48) * 3 =
// 1584.
INSTANTIATE_TEST_SUITE_P(
    Shapes, PrimitiveMesh,
    ::testing::Values(PrimitiveCase{"box", 36, {0.5f, 0.5f, 0.5f}, true},
                      // 24 side quads, 24 triangles in each cap
                      PrimitiveCase{"cylinder", 24 * 6 + 24 * 3 * 2, {0.5f, 1.0f, 0.5f}, true},
                      // 12 rings of 24 quads, the two polar rings one triangle each
                      PrimitiveCase{"sphere", (12 * 24 * 2 - 2 * 24) * 3, {0.5f, 0.5f, 0.5f}, true},
                      PrimitiveCase{"plane", 6, {5.0f, 0.0f, 5.0f}, false}),
    [](const ::testing::TestParamInfo<PrimitiveCase>& shape_case) { return shape_case.param.shape; });

// Names must match exactly: "Box" fails on its capital, and "cube" is no other name for the box.
TEST(PrimitiveMesh, PlaneFacesUpAndOtherNamesAreNoPrimitive) {
    MeshData plane;
    ASSERT_TRUE(app::window::make_primitive("plane", plane));
    for (const auto& v : plane.vertices) EXPECT_EQ(v.normal, vec3(0, 1, 0));

    MeshData other;
    for (const char* name : {"car", "", "Box", "cube"}) EXPECT_FALSE(app::window::make_primitive(name, other)) << name;
}

// On a sphere this coarse, flat face normals would differ clearly from the smooth ones expected
// here.
TEST(PrimitiveMesh, SphereNormalsPointFromTheCentreThroughEachVertex) {
    MeshData sphere = app::window::make_sphere(8, 6);
    for (const auto& v : sphere.vertices) EXPECT_LT(glm::length(v.normal - glm::normalize(v.position)), 1e-4f);
}

TEST(ModelLibrary, PrimitivesDrawThemselvesModelsTheirPartsAndUnknownNamesABox) {
    for (const char* primitive : {"box", "cylinder", "sphere", "plane"}) {
        const auto& parts = ModelLibrary::parts(primitive);
        ASSERT_EQ(parts.size(), 1u) << primitive;
        EXPECT_EQ(parts[0].shape, primitive);
        EXPECT_EQ(parts[0].local, glm::mat4(1));
    }
    // Without this check an empty list would let the loop below pass having tested nothing.
    ASSERT_FALSE(ModelLibrary::model_names().empty());
    for (auto name : ModelLibrary::model_names()) {
        EXPECT_FALSE(eng::MeshRenderer::is_primitive(name)) << name << " hides a primitive";
        const auto& parts = ModelLibrary::parts(name);
        EXPECT_GT(parts.size(), 1u) << name;
        // Parts are primitives and not other models, so one lookup is enough to draw a model.
        for (const auto& part : parts) EXPECT_TRUE(eng::MeshRenderer::is_primitive(part.shape)) << name;
    }
    // parts() answers unknown names with a single box, so is_model() is what tells a real model
    // from that fallback.
    for (const char* unknown : {"spaceship", "", "Car"}) {
        EXPECT_FALSE(ModelLibrary::is_model(unknown));
        const auto& parts = ModelLibrary::parts(unknown);
        ASSERT_EQ(parts.size(), 1u) << unknown;
        EXPECT_EQ(parts[0].shape, "box");
    }
}

}  // namespace
