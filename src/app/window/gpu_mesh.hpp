#pragma once
// A triangle list on the GPU: position, normal and texture coordinates per vertex, and the
// sphere that holds it in its own space, for culling.
#include "app/window/view_frustum.hpp"

namespace app::window {

class GpuMesh {
public:
    GpuMesh() = default;
    explicit GpuMesh(const MeshData& data);
    ~GpuMesh();
    GpuMesh(GpuMesh&& other) noexcept;
    GpuMesh& operator=(GpuMesh&& other) noexcept;
    GpuMesh(const GpuMesh&) = delete;
    GpuMesh& operator=(const GpuMesh&) = delete;

    void draw() const;
    int vertex_count() const { return vertex_count_; }
    const BoundingSphere& bounds() const { return bounds_; }

private:
    unsigned vertex_array_ = 0, buffer_ = 0;
    int vertex_count_ = 0;
    BoundingSphere bounds_;
};

}  // namespace app::window
