/*
 * Looks models up by name, loading and uploading on a miss and remembering failures as entries
 * with neither file nor meshes. The parsed file outlives the GPU copy, so release_gpu followed by
 * get goes through upload again without touching the disk.
 */
#include "app/window/model_cache.hpp"

#include <fmt/format.h>

#include "platform/log.hpp"

namespace app::window {

std::unique_ptr<GpuModel> ModelCache::upload(const ModelFile& file) {
    auto model = std::make_unique<GpuModel>();
    for (const ModelFilePart& part : file.parts) {
        GpuModelPart gpu;
        gpu.mesh = GpuMesh(part.mesh);
        gpu.colour = part.colour;
        gpu.painted = part.painted;
        // Asked for at each upload, so a re-uploaded model takes whatever name the texture cache
        // gives then.
        if (!part.texture.empty()) gpu.texture = textures_.get(part.texture);
        model->parts.push_back(std::move(gpu));
    }
    return model;
}

const GpuModel* ModelCache::get(const std::filesystem::path& assets_root, const std::string& name) {
    if (auto it = models_.find(name); it != models_.end()) {
        Entry& entry = it->second;
        if (!entry.gpu && entry.file) entry.gpu = upload(*entry.file);
        return entry.gpu.get();
    }
    Entry entry;
    auto file = std::make_unique<ModelFile>();
    std::string error;
    if (load_model_file(assets_root / "models" / (name + ".obj"), *file, error)) {
        // Upload has to come before the move, which leaves `file` null.
        entry.gpu = upload(*file);
        entry.file = std::move(file);
    } else {
        eng::Log::machine(eng::LogLevel::warning, fmt::format("model \"{}\" not loaded, its renderer's shape is drawn instead: {}", name, error));
    }
    // A failed load is stored as well, so later calls return null without another read or warning.
    return models_.emplace(name, std::move(entry)).first->second.gpu.get();
}

void ModelCache::release_gpu() {
    // Pointers returned earlier by get dangle after this.
    for (auto& [name, entry] : models_) entry.gpu.reset();
}

}  // namespace app::window
