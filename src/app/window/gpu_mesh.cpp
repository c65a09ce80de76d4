#include "app/window/gpu_mesh.hpp"

#include <epoxy/gl.h>

#include <cstddef>
#include <utility>

namespace app::window {

GpuMesh::GpuMesh(const MeshData& data)
    : vertex_count_(static_cast<int>(data.vertices.size())), bounds_(bounding_sphere(data)) {
    glGenVertexArrays(1, &vertex_array_);
    glGenBuffers(1, &buffer_);
    glBindVertexArray(vertex_array_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<const void*>(offsetof(MeshVertex, uv)));
    glBindVertexArray(0);
}

GpuMesh::~GpuMesh() {
    if (buffer_) glDeleteBuffers(1, &buffer_);
    if (vertex_array_) glDeleteVertexArrays(1, &vertex_array_);
}

GpuMesh::GpuMesh(GpuMesh&& other) noexcept
    : vertex_array_(std::exchange(other.vertex_array_, 0)),
      buffer_(std::exchange(other.buffer_, 0)),
      vertex_count_(std::exchange(other.vertex_count_, 0)),
      bounds_(other.bounds_) {}

GpuMesh& GpuMesh::operator=(GpuMesh&& other) noexcept {
    std::swap(vertex_array_, other.vertex_array_);
    std::swap(buffer_, other.buffer_);
    std::swap(vertex_count_, other.vertex_count_);
    std::swap(bounds_, other.bounds_);
    return *this;
}

void GpuMesh::draw() const {
    glBindVertexArray(vertex_array_);
    glDrawArrays(GL_TRIANGLES, 0, vertex_count_);
}

}  // namespace app::window
