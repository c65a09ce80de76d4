#pragma once
// --check-assets: reads and validates every scene of the build list and every template.
#include <filesystem>
#include <iosfwd>

#include "platform/world.hpp"

namespace app {

// Prints every problem to `out`; 1 when there is any, else 0.
int check_assets(const std::filesystem::path& assets_root, std::ostream& out);

// Gives the world the build list and the scene files of `assets_root`. False, with the
// problems logged, when the build list cannot be read.
bool install_scene_files(eng::World& world, const std::filesystem::path& assets_root);

}  // namespace app
