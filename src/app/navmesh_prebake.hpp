#pragma once
// The navigation meshes shipped with the assets: one file per content key of a scene of the
// build list, so that a player's first entry into a level reads its mesh instead of baking it.
#include <filesystem>
#include <iosfwd>

namespace app {

// Loads every scene of the build list headless and leaves in `dir` exactly the mesh files of
// their current content: a file whose key is still in use is kept as it is (its bytes depend on
// nothing but its key), a missing one is baked, a stale one removed. 0, or 1 with the reason on
// `err` when `dir` cannot be written.
int prebake_navmeshes(const std::filesystem::path& dir, std::ostream& out, std::ostream& err);

}  // namespace app
