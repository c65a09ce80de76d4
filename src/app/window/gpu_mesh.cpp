/*
 * Uploads a triangle list into a vertex array, a vertex buffer and an index buffer, then draws it
 * in instanced batches. The constructor records the index buffer and the per-vertex layout in the
 * vertex array once, while draw_instances points the per-instance attributes afresh for each
 * batch. The three object names have one owner at a time: moves hand them over and the destructor
 * frees them. Construction and drawing need a current OpenGL context.
 */
#include "app/window/gpu_mesh.hpp"

#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>
#include <utility>

#include "app/window/gl_attributes.hpp"
#include "app/window/gpu_objects.hpp"
#include "app/window/mesh_indexing.hpp"

namespace app::window {

GpuMesh::GpuMesh(const MeshData& data)
    : vertex_count_(static_cast<int>(data.vertices.size())),
      bounds_(bounding_sphere(data)),
      culls_back_faces_(can_cull_back_faces(data)) {
    // Indexing keeps one index per original corner, so vertex_count_ is also the index count: a
    // box of 12 triangles may shrink to 24 stored vertices but still draws 36 indices.
    const IndexedMesh indexed = index_vertices(data);
    vertex_array_ = make_gpu_object(GpuKind::vertex_array);
    buffer_ = make_gpu_object(GpuKind::buffer);
    index_buffer_ = make_gpu_object(GpuKind::buffer);
    glBindVertexArray(vertex_array_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexed.vertices.size() * sizeof(MeshVertex)),
                 indexed.vertices.data(), GL_STATIC_DRAW);
    // The vertex array remembers this binding, so it must be made while vertex_array_ is bound;
    // draw_instances relies on that and binds no index buffer itself.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexed.indices.size() * sizeof(std::uint32_t)),
                 indexed.indices.data(), GL_STATIC_DRAW);
    enable_float_attribute(0, 3, sizeof(MeshVertex), offsetof(MeshVertex, position));
    enable_float_attribute(1, 3, sizeof(MeshVertex), offsetof(MeshVertex, normal));
    enable_float_attribute(2, 2, sizeof(MeshVertex), offsetof(MeshVertex, uv));
    enable_per_instance_attributes(3, 10);
    glBindVertexArray(0);
}

GpuMesh::~GpuMesh() {
    free_gpu_object(GpuKind::buffer, buffer_);
    free_gpu_object(GpuKind::buffer, index_buffer_);
    free_gpu_object(GpuKind::vertex_array, vertex_array_);
}

// Zeroing the source's names matters because its destructor still runs, and free_gpu_object skips
// a 0.
GpuMesh::GpuMesh(GpuMesh&& other) noexcept
    : vertex_array_(std::exchange(other.vertex_array_, 0)),
      buffer_(std::exchange(other.buffer_, 0)),
      index_buffer_(std::exchange(other.index_buffer_, 0)),
      vertex_count_(std::exchange(other.vertex_count_, 0)),
      bounds_(other.bounds_),
      culls_back_faces_(other.culls_back_faces_) {}

// Swapping leaves this mesh's former objects in `other`, whose destructor frees them.
GpuMesh& GpuMesh::operator=(GpuMesh&& other) noexcept {
    std::swap(vertex_array_, other.vertex_array_);
    std::swap(buffer_, other.buffer_);
    std::swap(index_buffer_, other.index_buffer_);
    std::swap(vertex_count_, other.vertex_count_);
    std::swap(bounds_, other.bounds_);
    std::swap(culls_back_faces_, other.culls_back_faces_);
    return *this;
}

void GpuMesh::draw_instances(unsigned instance_buffer, int first, int count) const {
    glBindVertexArray(vertex_array_);
    // Attribute pointers capture the buffer bound here, so this must come before them; the
    // per-vertex pointers keep the mesh's own buffer.
    glBindBuffer(GL_ARRAY_BUFFER, instance_buffer);
    // The offsets are set per batch: base instances are not in OpenGL 3.3.
    const std::size_t base = static_cast<std::size_t>(first) * sizeof(MeshInstance);
    // A matrix attribute takes one location per column: model column 2 goes to 5, normal matrix
    // column 2 to 9.
    for (unsigned column = 0; column < 4; ++column)
        point_float_attribute(3 + column, 4, sizeof(MeshInstance), base + offsetof(MeshInstance, model) + column * sizeof(vec4));
    for (unsigned column = 0; column < 3; ++column)
        point_float_attribute(7 + column, 3, sizeof(MeshInstance),
                              base + offsetof(MeshInstance, normal_matrix) + column * sizeof(vec3));
    point_float_attribute(10, 4, sizeof(MeshInstance), base + offsetof(MeshInstance, colour));
    glDrawElementsInstanced(GL_TRIANGLES, vertex_count_, GL_UNSIGNED_INT, nullptr, count);
}

}  // namespace app::window
