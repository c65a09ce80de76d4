#pragma once
// Named assets (audio clips, materials, ...) that scene files refer to by name. Each backend
// registers a loader for its kind; loaded assets are cached by kind and name.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class Assets {
public:
    // Loads the asset `name` of this kind from `root` (the assets/ folder); returns null and
    // sets `error` when there is no such asset.
    using Loader = std::function<std::shared_ptr<const void>(const std::filesystem::path& root,
                                                              std::string_view name, std::string& error)>;
    static void register_kind(std::string kind, Loader loader);
    static bool has_kind(std::string_view kind);

    // The assets/ folder: TR_ASSETS_DIR if set, else the one set by the application.
    static const std::filesystem::path& root();
    static void set_root(std::filesystem::path root);

    // Null with `error` set when the kind is unknown or the loader refuses the name.
    static std::shared_ptr<const void> get(std::string_view kind, std::string_view name, std::string& error);
    template <class T>
    static std::shared_ptr<const T> get_as(std::string_view kind, std::string_view name, std::string& error) {
        return std::static_pointer_cast<const T>(get(kind, name, error));
    }
    static void clear_cache();
};

}  // namespace eng
