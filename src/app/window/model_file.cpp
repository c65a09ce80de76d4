/*
 * Reads a model through Assimp and flattens it into triangle lists with plain material data. Each
 * usable mesh of the scene becomes one part, its indexed faces written out as three full vertices
 * per triangle. The result is gathered in a local model and moved to the caller only at the end,
 * so a failed load leaves `out` untouched. Everything is copied, because the importer owns the
 * scene and frees it on return.
 */
#include "app/window/model_file.hpp"

#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <fmt/format.h>

#include <assimp/Importer.hpp>

namespace app::window {

bool load_model_file(const std::filesystem::path& file, ModelFile& out, std::string& error) {
    Assimp::Importer importer;
    // The files carry flat normals of their own; these steps only make sure of triangles and of
    // normals for a hand-made file without them. Node transforms are baked in, so a part placed
    // by a node lands where its file put it.
    const aiScene* scene = importer.ReadFile(file.string(), aiProcess_Triangulate | aiProcess_GenNormals |
                                                                aiProcess_PreTransformVertices |
                                                                aiProcess_SortByPType);
    if (!scene || !scene->mRootNode || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE)) {
        error = fmt::format("{}: {}", file.filename().string(), importer.GetErrorString());
        return false;
    }
    ModelFile model;
    bool first = true;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[m];
        // Sorting by primitive type has put points and lines in meshes of their own, which are
        // skipped here.
        if (!(mesh->mPrimitiveTypes & aiPrimitiveType_TRIANGLE) || !mesh->HasNormals()) continue;
        ModelFilePart part;
        if (mesh->mMaterialIndex < scene->mNumMaterials) {
            const aiMaterial* material = scene->mMaterials[mesh->mMaterialIndex];
            aiString name;
            if (material->Get(AI_MATKEY_NAME, name) == AI_SUCCESS) part.material = name.C_Str();
            aiColor4D diffuse;
            // Only the colour is taken from the file; alpha is fixed at 1. Without a diffuse
            // colour the part stays white.
            if (aiGetMaterialColor(material, AI_MATKEY_COLOR_DIFFUSE, &diffuse) == AI_SUCCESS)
                part.colour = {diffuse.r, diffuse.g, diffuse.b, 1};
            aiString texture;
            // Texture paths are taken relative to the model's folder; the image is not opened
            // here.
            if (material->GetTexture(aiTextureType_DIFFUSE, 0, &texture) == AI_SUCCESS)
                part.texture = file.parent_path() / texture.C_Str();
        }
        // True only for a prefix, with case counting: "paint_red" matches, "repaint" and "Paint"
        // do not.
        part.painted = part.material.rfind("paint", 0) == 0;
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            const aiFace& face = mesh->mFaces[f];
            if (face.mNumIndices != 3) continue;
            for (unsigned k = 0; k < 3; ++k) {
                unsigned i = face.mIndices[k];
                MeshVertex v;
                v.position = {mesh->mVertices[i].x, mesh->mVertices[i].y, mesh->mVertices[i].z};
                v.normal = {mesh->mNormals[i].x, mesh->mNormals[i].y, mesh->mNormals[i].z};
                if (mesh->HasTextureCoords(0)) v.uv = {mesh->mTextureCoords[0][i].x, mesh->mTextureCoords[0][i].y};
                // The first vertex seeds both bounds. Starting from the default 0 would stretch
                // them to the origin: a model spanning x from 2 to 3 would get a low of 0.
                if (first) model.low = model.high = v.position;
                first = false;
                model.low = glm::min(model.low, v.position);
                model.high = glm::max(model.high, v.position);
                part.mesh.vertices.push_back(v);
            }
        }
        // A mesh that gave no triangles adds no part, so an empty parts list below means an empty
        // model.
        if (!part.mesh.vertices.empty()) model.parts.push_back(std::move(part));
    }
    if (model.parts.empty()) {
        error = fmt::format("{}: no triangles", file.filename().string());
        return false;
    }
    out = std::move(model);
    return true;
}

}  // namespace app::window
