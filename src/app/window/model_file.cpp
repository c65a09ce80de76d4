/*
 * Loads a model through Assimp and flattens it into plain triangle lists with a colour, an
 * optional texture path and overall bounds. Assimp does its file access through AssetFileSystem,
 * which reads a whole file into memory and hands it back as an AssetStream. load_model_file then
 * copies what it needs out of the scene, since the importer owns that scene and destroys it on
 * return. The result is built in a local ModelFile, so `out` changes only on success.
 */
#include "app/window/model_file.hpp"

#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <fmt/format.h>

#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>
#include <assimp/Importer.hpp>

#include <algorithm>
#include <cstring>

#include "platform/file_source.hpp"

namespace app::window {

namespace {

// A model and the material file beside it are read through the asset source, as every other
// asset is, so a model inside an app package loads the same way.
class AssetStream : public Assimp::IOStream {
public:
    explicit AssetStream(std::string bytes) : bytes_(std::move(bytes)) {}
    size_t Read(void* buffer, size_t size, size_t count) override {
        if (size == 0) return 0;
        // Counts whole items, as fread does: with 10 bytes left, a request for 5 items of 4 bytes
        // copies 8 bytes and returns 2. Seek keeps at_ within the size, so the subtraction cannot
        // wrap.
        const size_t whole = std::min(count, (bytes_.size() - at_) / size);
        std::memcpy(buffer, bytes_.data() + at_, whole * size);
        at_ += whole * size;
        return whole;
    }
    size_t Write(const void*, size_t, size_t) override { return 0; }
    aiReturn Seek(size_t offset, aiOrigin origin) override {
        size_t to = offset;
        // The offset is unsigned, so a step back arrives as a huge value and the addition wraps
        // round to the right place: -4 from the end of 100 bytes gives 96.
        if (origin == aiOrigin_CUR) to = at_ + offset;
        else if (origin == aiOrigin_END) to = bytes_.size() + offset;
        // Standing exactly at the end is allowed; going past it fails and leaves the position as
        // it was.
        if (to > bytes_.size()) return aiReturn_FAILURE;
        at_ = to;
        return aiReturn_SUCCESS;
    }
    size_t Tell() const override { return at_; }
    size_t FileSize() const override { return bytes_.size(); }
    void Flush() override {}

private:
    std::string bytes_;
    size_t at_ = 0;
};

class AssetFileSystem : public Assimp::IOSystem {
public:
    bool Exists(const char* file) const override { return files_->is_file(file); }
    char getOsSeparator() const override { return '/'; }
    Assimp::IOStream* Open(const char* file, const char* mode) override {
        // Assets are read-only here, so modes that write or append are refused.
        if (!mode || std::strchr(mode, 'w') || std::strchr(mode, 'a')) return nullptr;
        std::string bytes, unread;
        if (!files_->read(file, bytes, unread)) return nullptr;
        // The stream belongs to the caller until it comes back through Close, which deletes it.
        return new AssetStream(std::move(bytes));
    }
    void Close(Assimp::IOStream* stream) override { delete stream; }

private:
    std::shared_ptr<const eng::FileSource> files_ = eng::asset_files();
};

}  // namespace

bool load_model_file(const std::filesystem::path& file, ModelFile& out, std::string& error) {
    Assimp::Importer importer;
    importer.SetIOHandler(new AssetFileSystem);  // the importer owns it
    // The files carry flat normals of their own; these steps only make sure of triangles and of
    // normals for a hand-made file without them. Node transforms are baked in, so a part placed
    // by a node lands where its file put it.
    const aiScene* scene = importer.ReadFile(file.string(), aiProcess_Triangulate | aiProcess_GenNormals |
                                                                aiProcess_PreTransformVertices |
                                                                aiProcess_SortByPType);
    // Assimp can return a scene that it flags as incomplete, so a non-null pointer alone is not
    // enough.
    if (!scene || !scene->mRootNode || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE)) {
        error = fmt::format("{}: {}", file.filename().string(), importer.GetErrorString());
        return false;
    }
    ModelFile model;
    bool first = true;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[m];
        // Sorting by primitive type has put points and lines into meshes of their own, which are
        // dropped here.
        if (!(mesh->mPrimitiveTypes & aiPrimitiveType_TRIANGLE) || !mesh->HasNormals()) continue;
        ModelFilePart part;
        if (mesh->mMaterialIndex < scene->mNumMaterials) {
            const aiMaterial* material = scene->mMaterials[mesh->mMaterialIndex];
            aiString name;
            if (material->Get(AI_MATKEY_NAME, name) == AI_SUCCESS) part.material = name.C_Str();
            aiColor4D diffuse;
            // A material without a diffuse colour leaves the part white; one that has it is still
            // made opaque, with alpha fixed at 1.
            if (aiGetMaterialColor(material, AI_MATKEY_COLOR_DIFFUSE, &diffuse) == AI_SUCCESS)
                part.colour = {diffuse.r, diffuse.g, diffuse.b, 1};
            aiString texture;
            // Texture names are taken relative to the model's folder: "wood.png" named by
            // models/crate.obj becomes models/wood.png.
            if (material->GetTexture(aiTextureType_DIFFUSE, 0, &texture) == AI_SUCCESS)
                part.texture = file.parent_path() / texture.C_Str();
        }
        // Tests for a prefix, so "paint_red" counts and "old paint" does not.
        part.painted = part.material.rfind("paint", 0) == 0;
        // Shared corners are written out again for each triangle, giving three vertices per face;
        // GpuMesh merges the identical ones at upload.
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            const aiFace& face = mesh->mFaces[f];
            if (face.mNumIndices != 3) continue;
            for (unsigned k = 0; k < 3; ++k) {
                unsigned i = face.mIndices[k];
                MeshVertex v;
                v.position = {mesh->mVertices[i].x, mesh->mVertices[i].y, mesh->mVertices[i].z};
                v.normal = {mesh->mNormals[i].x, mesh->mNormals[i].y, mesh->mNormals[i].z};
                if (mesh->HasTextureCoords(0)) v.uv = {mesh->mTextureCoords[0][i].x, mesh->mTextureCoords[0][i].y};
                // The bounds start from the first vertex of the whole model, not from zero: a
                // model spanning x from 2 to 3 would otherwise get a low of 0. The flag sits
                // outside the mesh loop so that later parts widen the same box.
                if (first) model.low = model.high = v.position;
                first = false;
                model.low = glm::min(model.low, v.position);
                model.high = glm::max(model.high, v.position);
                part.mesh.vertices.push_back(v);
            }
        }
        // Parts left without triangles are dropped, so an empty list below means the file had
        // nothing to draw.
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
