/*
 * Checks the geometry work that spares the renderer effort: skipping objects outside the view,
 * storing repeated vertices once and leaving out back faces. For culling, a mesh gets a bounding
 * sphere, the object's matrix carries that sphere into the world, and the frustum decides whether
 * it may be seen; the steps are tested separately. Drawing too much only costs time, while
 * dropping too much makes things vanish, so the tests insist that spheres hold every vertex and
 * that doubtful meshes keep their back faces.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <string>
#include <vector>

#include "app/window/camera_view.hpp"
#include "app/window/mesh_indexing.hpp"
#include "app/window/primitive_mesh.hpp"
#include "app/window/view_frustum.hpp"

namespace {

using app::window::BoundingSphere;
using app::window::MeshData;
using app::window::ViewFrustum;
using eng::vec3;

// The default camera: 60 degrees high, 16:9, 0.3 to 1000 m, behind and above the origin.
ViewFrustum default_frustum() {
    // Projection times view takes world points to clip space, so the frustum built from the
    // product tests spheres given in world coordinates.
    const app::window::ViewSetup view = app::window::default_view();
    return ViewFrustum(app::window::projection_matrix(view, 1280, 720) *
                       app::window::view_matrix(view.position, view.rotation));
}

// The description also becomes the test's name, so it must stay unique once its punctuation is
// replaced.
struct FrustumCase {
    std::string what;
    BoundingSphere sphere;
    bool seen;
};

class FrustumCulling : public ::testing::TestWithParam<FrustumCase> {};

// A sphere counts as seen as soon as part of it reaches in. The one at z = -30 lies about 16 m
// behind the camera along the tilted line of sight, so radius 2 falls short and 25 reaches past.
// The one at z = 1200 is about 1087 m ahead, so radius 150 reaches back over the far plane at 1000
// and radius 5 does not.
TEST_P(FrustumCulling, KeepsWhatReachesTheViewAndDropsWhatLiesWhollyOutside) {
    const FrustumCase& c = GetParam();
    EXPECT_EQ(default_frustum().may_see(c.sphere), c.seen) << c.what;
}

// The default view stands at (0, 6, -12) looking at the origin, forward along +z.
INSTANTIATE_TEST_SUITE_P(
    Spheres, FrustumCulling,
    ::testing::Values(FrustumCase{"at the focus", {{0, 0, 0}, 1}, true},
                      FrustumCase{"behind the camera", {{0, 6, -30}, 2}, false},
                      FrustumCase{"behind the camera but big enough to reach past it", {{0, 6, -30}, 25}, true},
                      FrustumCase{"far off to the right", {{300, 0, 0}, 5}, false},
                      FrustumCase{"beyond the far plane", {{0, 0, 1200}, 5}, false},
                      FrustumCase{"beyond the far plane but reaching back into it", {{0, 0, 1200}, 150}, true},
                      FrustumCase{"a ground slab under the whole view", {{0, -0.5f, 100}, 400}, true},
                      FrustumCase{"straddling the left edge", {{-14, 0, 0}, 3}, true}),
    [](const auto& case_info) {
        // GoogleTest takes only letters, digits and underscores in these names. The cast matters
        // because isalnum is undefined for negative char values.
        std::string name;
        for (char ch : case_info.param.what) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

TEST(BoundingSphere, HoldsEveryVertexOfTheMeshWhereverTheObjectIsStretchedMovedOrTurned) {
    const MeshData meshes[] = {app::window::make_box(), app::window::make_cylinder(), app::window::make_sphere(),
                               app::window::make_plane()};
    const glm::mat4 placements[] = {
        glm::mat4(1),
        glm::scale(glm::translate(glm::mat4(1), {5, 1, -3}), {2.0f, 0.7f, 4.2f}),
        glm::rotate(glm::scale(glm::mat4(1), {700, 1, 400}), 0.7f, vec3{0, 1, 0}),
        // A turned part under a stretched parent: the axes are no longer at right angles.
        glm::rotate(glm::scale(glm::mat4(1), {2, 0.5f, 6}), 0.6f, glm::normalize(vec3{1, 1, 0})),
        glm::rotate(glm::translate(glm::mat4(1), {0, 0.45f, 1.35f}), 1.5708f, vec3{0, 0, 1}),
    };
    for (const MeshData& mesh : meshes)
        for (const glm::mat4& m : placements) {
            // The radius has to grow with the strongest stretch. Under the 700 x 1 x 400 scaling,
            // growing it by the average, 367, would leave corners of the box outside.
            const BoundingSphere s = app::window::transformed(app::window::bounding_sphere(mesh), m);
            for (const auto& v : mesh.vertices) {
                const vec3 p = vec3(m * glm::vec4(v.position, 1));
                // The relative part of the tolerance covers rounding on objects hundreds of metres
                // wide, the fixed part rounding near zero.
                EXPECT_LE(glm::length(p - s.centre), s.radius * 1.0001f + 1e-4f);
            }
        }
    // A 1 m cube's sphere is no looser than its corners need.
    EXPECT_NEAR(app::window::bounding_sphere(app::window::make_box()).radius, std::sqrt(3.0f) / 2, 1e-5f);
    // A mesh without vertices must still give a usable radius; NaN would fail this check too.
    EXPECT_EQ(app::window::bounding_sphere(MeshData{}).radius, 0);
}

TEST(MeshIndexing, SharedCornersAreStoredOnceAndEveryTriangleReadsBackItsOwnVertices) {
    struct Case {
        std::string shape;
        std::size_t distinct;  // vertices after merging
    };
    // A box's faces keep their own normals (4 corners each); a sphere is smooth, so its rings
    // share vertices except at the seam, whose texture coordinates are equal here too.
    for (const Case& c : {Case{"box", 24}, Case{"plane", 4}}) {
        MeshData mesh;
        ASSERT_TRUE(app::window::make_primitive(c.shape, mesh));
        const app::window::IndexedMesh indexed = app::window::index_vertices(mesh);
        EXPECT_EQ(indexed.vertices.size(), c.distinct) << c.shape;
        // There is one index for each input vertex, in the same order, which is what lets corner i
        // be read back through indices[i]. The box keeps 36 indices into 24 vertices.
        ASSERT_EQ(indexed.indices.size(), mesh.vertices.size()) << c.shape;
        for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
            const auto& want = mesh.vertices[i];
            const auto& got = indexed.vertices[indexed.indices[i]];
            EXPECT_EQ(got.position, want.position) << c.shape << " corner " << i;
            EXPECT_EQ(got.normal, want.normal) << c.shape << " corner " << i;
            EXPECT_EQ(got.uv, want.uv) << c.shape << " corner " << i;
        }
    }
    MeshData sphere = app::window::make_sphere();
    // The default sphere has 528 triangles, so 1584 vertices go in and fewer than 396 may remain.
    EXPECT_LT(app::window::index_vertices(sphere).vertices.size(), sphere.vertices.size() / 4);
}

TEST(MeshIndexing, VerticesDifferingOnlyInNormalOrTextureCoordinateStayApart) {
    MeshData mesh;
    const vec3 p{1, 2, 3};
    // Entries 3 to 5 repeat entries 0 to 2 exactly, and only those may merge. Numbering by first
    // use then gives 0, 1, 2, 0, 1, 2.
    mesh.vertices = {{p, {0, 1, 0}, {0, 0}}, {p, {1, 0, 0}, {0, 0}}, {p, {0, 1, 0}, {0.5f, 0}},
                     {p, {0, 1, 0}, {0, 0}}, {p, {1, 0, 0}, {0, 0}}, {p, {0, 1, 0}, {0.5f, 0}}};
    const app::window::IndexedMesh indexed = app::window::index_vertices(mesh);
    EXPECT_EQ(indexed.vertices.size(), 3u);
    EXPECT_EQ(indexed.indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 1, 2}));
}

// A back face may be skipped only where a front face always hides it, which needs a closed surface
// with consistent winding that agrees with the normals. An empty mesh must not pass merely because
// it has no offending triangle.
TEST(BackFaceCulling, OnlyClosedMeshesWoundOutwardsMayLoseTheirBackFaces) {
    struct Case {
        std::string what;
        MeshData mesh;
        bool cullable;
    };
    MeshData box = app::window::make_box();
    MeshData open_box = box;
    open_box.vertices.resize(open_box.vertices.size() - 6);  // one face missing: its inside shows
    MeshData one_face_turned = box;
    // Swapping two corners reverses a triangle's winding and leaves its normal alone; vertices 0
    // to 5 are the two triangles of one face.
    std::swap(one_face_turned.vertices[1], one_face_turned.vertices[2]);
    std::swap(one_face_turned.vertices[4], one_face_turned.vertices[5]);
    MeshData inside_out = box;
    // The surface stays closed and evenly wound here, so only the comparison with the normals can
    // refuse it.
    for (auto& v : inside_out.vertices) v.normal = -v.normal;
    const Case cases[] = {
        {"box", box, true},
        {"cylinder", app::window::make_cylinder(), true},
        {"sphere", app::window::make_sphere(), true},
        {"plane, seen from both sides", app::window::make_plane(), false},
        {"box with a face missing", open_box, false},
        {"box with one face wound the other way", one_face_turned, false},
        {"box whose normals point inwards", inside_out, false},
        {"no triangles", MeshData{}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(app::window::can_cull_back_faces(c.mesh), c.cullable) << c.what;
}

}  // namespace
