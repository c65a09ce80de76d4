#pragma once
// What a view can see, for skipping the meshes that would not reach the screen (or the sun's
// shadow map) before they cost the rasteriser anything: bounding spheres of meshes, moved with
// their objects, tested against the six planes of a view-projection matrix.
#include <glm/mat4x4.hpp>

#include "app/window/primitive_mesh.hpp"

namespace app::window {

struct BoundingSphere {
    vec3 centre{0, 0, 0};
    float radius = 0;
};

// About the middle of the mesh's box, reaching its farthest vertex; zero for an empty mesh.
BoundingSphere bounding_sphere(const MeshData& mesh);

// The sphere after `object_to_world`, grown by the most the matrix stretches any direction, so
// it still holds the mesh when the object is stretched, squashed or sheared.
BoundingSphere transformed(const BoundingSphere& sphere, const glm::mat4& object_to_world);

class ViewFrustum {
public:
    // The planes of the clip volume of `view_projection` (OpenGL's -w..w on every axis).
    explicit ViewFrustum(const glm::mat4& view_projection);

    // False only when the sphere lies wholly outside one of the planes; a sphere near a corner
    // may pass while unseen, which costs a draw but never a missing object.
    bool may_see(const BoundingSphere& sphere) const;

private:
    vec4 planes_[6];  // xyz points inwards, normalised; inside when dot(xyz, p) + w >= 0
};

}  // namespace app::window
