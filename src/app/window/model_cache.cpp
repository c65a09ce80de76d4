/*
 * Loads a model by name on first request, uploads its parts and hands out the same pointer
 * afterwards. Failures are stored as well, as null entries.
 */
#include "app/window/model_cache.hpp"

#include <fmt/format.h>

#include "app/window/model_file.hpp"
#include "platform/log.hpp"

namespace app::window {

const GpuModel* ModelCache::get(const std::filesystem::path& assets_root, const std::string& name) {
    // A stored null is a hit too, so a failed file is neither read nor logged again. The key is
    // the name alone; assets_root counts only on a name's first request.
    if (auto it = models_.find(name); it != models_.end()) return it->second.get();
    ModelFile file;
    std::string error;
    std::unique_ptr<GpuModel> model;
    if (load_model_file(assets_root / "models" / (name + ".obj"), file, error)) {
        model = std::make_unique<GpuModel>();
        for (const ModelFilePart& part : file.parts) {
            GpuModelPart gpu;
            gpu.mesh = GpuMesh(part.mesh);
            gpu.colour = part.colour;
            gpu.painted = part.painted;
            if (!part.texture.empty()) gpu.texture = textures_.get(part.texture);
            model->parts.push_back(std::move(gpu));
        }
    } else {
        eng::Log::machine(eng::LogLevel::warning, fmt::format("model \"{}\" not loaded, its renderer's shape is drawn instead: {}", name, error));
    }
    // The model lives on the heap and its entry is not erased, so the pointer stays valid as the
    // map grows.
    return models_.emplace(name, std::move(model)).first->second.get();
}

}  // namespace app::window
