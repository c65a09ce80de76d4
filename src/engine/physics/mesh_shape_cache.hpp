#pragma once
// A mesh collider's Bullet shape costs most of a level's load: its bounding-volume tree over
// tens of thousands of triangles. The same triangles come back on every load of a scene (a
// restart, the next level of the same scene), so finished shapes are kept for the process and
// handed to every collider with the same corners. Shapes never change once built, so a world
// may share one with another.
#include <memory>
#include <vector>

class btBvhTriangleMeshShape;

namespace eng {

class MeshShapeCache {
public:
    // `corners` holds three corners a triangle, x y z each, already scaled. Never empty.
    static std::shared_ptr<btBvhTriangleMeshShape> shape(std::vector<float> corners);
    static void clear();
    // How many shapes were built rather than found since the last clear.
    static int built();
};

}  // namespace eng
