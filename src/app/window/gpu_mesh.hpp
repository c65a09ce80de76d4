#pragma once
// A triangle list on the GPU, stored indexed (each distinct vertex once): position, normal and
// texture coordinates per vertex, the sphere that holds it in its own space, for culling, and
// whether its back faces may be skipped. Drawn as instances, each copy placed by a MeshInstance.
#include "app/window/view_frustum.hpp"

#include <glm/mat4x4.hpp>

namespace app::window {

// What changes from one copy of a mesh to the next, read per instance by the lit and shadow
// programs (attribute locations 3 to 10).
struct MeshInstance {
    glm::mat4 model;
    vec3 normal_matrix[3];  // columns of the inverse transpose of the model's rotation and scale
    vec4 colour;
};

class GpuMesh {
public:
    GpuMesh() = default;
    explicit GpuMesh(const MeshData& data);
    ~GpuMesh();
    GpuMesh(GpuMesh&& other) noexcept;
    GpuMesh& operator=(GpuMesh&& other) noexcept;
    GpuMesh(const GpuMesh&) = delete;
    GpuMesh& operator=(const GpuMesh&) = delete;

    // `count` copies, their MeshInstance records `first` onwards in `instance_buffer`.
    void draw_instances(unsigned instance_buffer, int first, int count) const;
    int vertex_count() const { return vertex_count_; }  // three per triangle
    const BoundingSphere& bounds() const { return bounds_; }
    // Closed and wound counter-clockwise outwards: its back faces need not be drawn.
    bool culls_back_faces() const { return culls_back_faces_; }

private:
    unsigned vertex_array_ = 0, buffer_ = 0, index_buffer_ = 0;
    int vertex_count_ = 0;
    BoundingSphere bounds_;
    bool culls_back_faces_ = false;
};

}  // namespace app::window
