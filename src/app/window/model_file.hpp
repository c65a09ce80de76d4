#pragma once
// Reads a model file of assets/models/ (Wavefront OBJ with its MTL, through Assimp) into plain
// triangle lists, one part per material, ready for the GPU. No OpenGL here, so it is testable
// without a display.
#include <filesystem>
#include <string>
#include <vector>

#include "app/window/primitive_mesh.hpp"

namespace app::window {

struct ModelFilePart {
    std::string material;
    MeshData mesh;
    vec4 colour{1, 1, 1, 1};
    std::filesystem::path texture;  // empty: none
    // Takes the renderer's material colour instead of its own ("paint..." materials).
    bool painted = false;
};

struct ModelFile {
    std::vector<ModelFilePart> parts;
    vec3 low{0}, high{0};  // bounds of every vertex
};

// False with `error` (naming the file) when the file cannot be read or holds no triangles.
bool load_model_file(const std::filesystem::path& file, ModelFile& out, std::string& error);

}  // namespace app::window
