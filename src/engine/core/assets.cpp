/*
 * Hands out shared assets by kind and name, loading each through the loader registered for its
 * kind and caching the result. Loaders, cache and root sit in one process-wide state.
 */
#include "platform/assets.hpp"

#include <cstdlib>
#include <map>
#include <mutex>

namespace eng {

namespace {
struct AssetState {
    std::map<std::string, Assets::Loader, std::less<>> loaders;
    std::map<std::pair<std::string, std::string>, std::shared_ptr<const void>> cache;
    std::filesystem::path root;
    std::mutex mutex;
};
// Built on first use, so a kind can be registered during static initialisation.
AssetState& state() {
    static AssetState s;
    return s;
}
}  // namespace

void Assets::register_kind(std::string kind, Loader loader) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.loaders[std::move(kind)] = std::move(loader);
}

bool Assets::has_kind(std::string_view kind) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.loaders.find(kind) != s.loaders.end();
}

const std::filesystem::path& Assets::root() {
    auto& s = state();
    // The environment variable, or else "assets", applies only while no root is set; the choice is
    // then kept.
    if (s.root.empty()) {
        const char* env = std::getenv("TR_ASSETS_DIR");
        s.root = env && *env ? std::filesystem::path(env) : std::filesystem::path("assets");
    }
    return s.root;
}

void Assets::set_root(std::filesystem::path r) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.root = std::move(r);
    // Cached assets came from the old root, so they must be loaded again.
    s.cache.clear();
}

std::shared_ptr<const void> Assets::get(std::string_view kind, std::string_view name, std::string& error) {
    auto& s = state();
    Loader loader;
    {
        std::lock_guard lock(s.mutex);
        auto key = std::make_pair(std::string(kind), std::string(name));
        if (auto it = s.cache.find(key); it != s.cache.end()) return it->second;
        auto l = s.loaders.find(kind);
        if (l == s.loaders.end()) {
            error = "unknown asset kind \"" + std::string(kind) + "\"";
            return nullptr;
        }
        // The loader is copied and then run without the lock, so it can itself call Assets::get;
        // the mutex is not recursive.
        loader = l->second;
    }
    auto asset = loader(root(), name, error);
    // Failures are not cached, so a later call tries again.
    if (asset) {
        std::lock_guard lock(s.mutex);
        s.cache[{std::string(kind), std::string(name)}] = asset;
    } else if (error.empty()) {
        error = "no " + std::string(kind) + " named \"" + std::string(name) + "\"";
    }
    return asset;
}

void Assets::clear_cache() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.cache.clear();
}

}  // namespace eng
