/*
 * Fills a folder with the navigation meshes the scenes currently need. A headless game with an
 * empty data folder loads the scenes in turn, and a mesh file this leaves in the scratch folder is
 * copied over under its content key when the target lacks it. The file names collected along the
 * way then decide which old meshes are deleted, so the deletion has to come after the whole scene
 * loop.
 */
#include "app/navmesh_prebake.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <ostream>
#include <set>

#include "app/app.hpp"
#include "engine/nav/nav_cache.hpp"
#include "engine/nav/nav_system.hpp"
#include "platform/log.hpp"

namespace app {

int prebake_navmeshes(const std::filesystem::path& dir, std::ostream& out, std::ostream& err) {
    // The scenes' own log lines say nothing about the meshes.
    eng::Log::set_echo(false);
    std::error_code ec;
    std::string scratch = (std::filesystem::temp_directory_path(ec) / "turret-rally-navmesh-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so scratch holds the real folder name from here on.
    if (!::mkdtemp(scratch.data())) {
        err << "no scratch folder for the navigation meshes could be made\n";
        return 1;
    }
    std::set<std::filesystem::path> wanted;
    int baked = 0;
    {
        Options options;
        options.headless = true;
        options.seed = 1;
        options.data_dir = scratch;
        Game game(options);
        eng::World& world = game.world();
        const auto scenes = world.build_list();
        const eng::NavMeshCache shipped(dir), fresh(std::filesystem::path(scratch) / "navmesh");
        for (const auto& scene : scenes) {
            world.load_scene(scene);
            world.step(0);
            auto* nav = eng::NavSystem::find(world);
            if (world.scene_name() != scene || !nav || !nav->has_navmesh()) continue;
            auto target = shipped.file_for(nav->key());
            wanted.insert(target.filename());
            // Two scenes with the same key share one file: the second finds the first one's copy
            // here, and the set counts it once.
            if (std::filesystem::exists(target, ec)) continue;
            std::filesystem::create_directories(dir, ec);
            if (!std::filesystem::copy_file(fresh.file_for(nav->key()), target, ec)) {
                err << fmt::format("navigation mesh of scene \"{}\" not written to {}: {}\n", scene, target.string(),
                                   ec.message());
                // Returning here skips the sweep below, so a failed run deletes no old mesh.
                std::filesystem::remove_all(scratch, ec);
                return 1;
            }
            ++baked;
            out << fmt::format("navigation mesh of scene \"{}\" written: {}\n", scene, target.filename().string());
        }
    }
    int removed = 0;
    if (std::filesystem::is_directory(dir, ec))
        for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
            if (entry.path().extension() == ".navmesh" && !wanted.count(entry.path().filename())) {
                std::filesystem::remove(entry.path(), ec);
                ++removed;
            }
    std::filesystem::remove_all(scratch, ec);
    out << fmt::format("navigation meshes: {} in use, {} baked, {} stale removed\n", wanted.size(), baked, removed);
    return 0;
}

}  // namespace app
