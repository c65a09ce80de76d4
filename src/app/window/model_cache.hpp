#pragma once
// The models of assets/models/ on the GPU, each loaded on first use and kept for the window's
// life. A model that cannot be loaded is warned about once and drawn as its renderer's shape.
// Each model's triangles stay in memory too, so after a lost context it is uploaded again
// without reading its file.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/window/gpu_mesh.hpp"
#include "app/window/model_file.hpp"
#include "app/window/texture_cache.hpp"

namespace app::window {

struct GpuModelPart {
    GpuMesh mesh;
    vec4 colour{1, 1, 1, 1};
    unsigned texture = 0;
    bool painted = false;
};

struct GpuModel {
    std::vector<GpuModelPart> parts;
};

class ModelCache {
public:
    explicit ModelCache(TextureCache& textures) : textures_(textures) {}
    // Null when the model cannot be loaded.
    const GpuModel* get(const std::filesystem::path& assets_root, const std::string& name);
    // Frees every model's meshes (not the textures' cache); each is uploaded again at its next get().
    void release_gpu();

private:
    struct Entry {
        std::unique_ptr<ModelFile> file;  // null: the model could not be loaded
        std::unique_ptr<GpuModel> gpu;
    };
    std::unique_ptr<GpuModel> upload(const ModelFile& file);
    TextureCache& textures_;
    std::map<std::string, Entry, std::less<>> models_;
};

}  // namespace app::window
