#include "engine/physics/mesh_shape_cache.hpp"

#include <btBulletCollisionCommon.h>

#include <cstring>
#include <deque>
#include <mutex>
#include <string_view>

#include "platform/class_state.hpp"

namespace eng {

namespace {

// The roads of a few scenes (three colliders a road) and whatever else a scene meshes.
constexpr std::size_t kept_entries = 48;

// The tree reads the corners from the mesh for as long as the shape lives: they go together.
struct Built {
    btTriangleMesh mesh;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
};

struct Entry {
    std::size_t hash;
    std::vector<float> corners;
    std::shared_ptr<btBvhTriangleMeshShape> shape;
};

std::mutex guard;
std::deque<Entry> entries;
int built_count = 0;

std::size_t hash_of(const std::vector<float>& corners) {
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(corners.data()), corners.size() * sizeof(float)));
}

bool same(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

}  // namespace

std::shared_ptr<btBvhTriangleMeshShape> MeshShapeCache::shape(std::vector<float> corners) {
    const std::size_t hash = hash_of(corners);
    {
        std::lock_guard lock(guard);
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (it->hash == hash && same(it->corners, corners)) {
                std::shared_ptr<btBvhTriangleMeshShape> found = it->shape;
                if (it != entries.begin()) {
                    Entry moved = std::move(*it);
                    entries.erase(it);
                    entries.push_front(std::move(moved));
                }
                return found;
            }
    }
    auto built = std::make_shared<Built>();
    const int triangles = static_cast<int>(corners.size() / 9);
    built->mesh.preallocateVertices(triangles * 3);
    built->mesh.preallocateIndices(triangles * 3);
    btVector3 low(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), high(-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT);
    for (std::size_t i = 0; i + 8 < corners.size(); i += 9) {
        const btVector3 a(corners[i], corners[i + 1], corners[i + 2]), b(corners[i + 3], corners[i + 4], corners[i + 5]),
            c(corners[i + 6], corners[i + 7], corners[i + 8]);
        built->mesh.addTriangle(a, b, c);
        for (const btVector3* corner : {&a, &b, &c}) {
            low.setMin(*corner);
            high.setMax(*corner);
        }
    }
    // The bounds of the corners are what the shape would find by six walks over every
    // triangle; handed over, the tree is quantised over the same box.
    built->mesh.setPremadeAabb(low, high);
    built->shape = std::make_unique<btBvhTriangleMeshShape>(&built->mesh, true);
    std::shared_ptr<btBvhTriangleMeshShape> made(built, built->shape.get());
    std::lock_guard lock(guard);
    ++built_count;
    entries.push_front(Entry{hash, std::move(corners), made});
    if (entries.size() > kept_entries) entries.pop_back();
    return made;
}

void MeshShapeCache::clear() {
    std::lock_guard lock(guard);
    entries.clear();
    built_count = 0;
}

int MeshShapeCache::built() {
    std::lock_guard lock(guard);
    return built_count;
}

ENG_CLASS_STATE(MeshShapeCache, { MeshShapeCache::clear(); });

}  // namespace eng
