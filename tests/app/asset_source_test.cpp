// Every asset the game reads comes through the installed file source: the shipped assets copied
// into memory under a folder that is not on disk check clean, boot the game and open a level
// with its shipped navigation mesh, and a damage made in memory only is what the check reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <memory>
#include <string>

#include "app/app.hpp"
#include "app/asset_check.hpp"
#include "engine/data/json_scene_source.hpp"
#include "engine/nav/nav_system.hpp"
#include "platform/assets.hpp"
#include "platform/file_source.hpp"
#include "platform/settings.hpp"
#include "support/scratch_dir.hpp"

#include <nlohmann/json.hpp>

namespace {

// The shipped assets, as an app package would hold them: nowhere on this machine's disk.
const std::filesystem::path package_root = "/package-that-is-not-on-disk/assets";

// Counts the existence checks asked of it, path by path.
class CountingFiles : public eng::MemoryFiles {
public:
    bool is_file(const std::filesystem::path& file) const override {
        {
            std::lock_guard lock(count_mutex_);
            ++asked_[file.lexically_normal().generic_string()];
        }
        return MemoryFiles::is_file(file);
    }
    std::map<std::string, int> asked() const {
        std::lock_guard lock(count_mutex_);
        return asked_;
    }
    void forget() {
        std::lock_guard lock(count_mutex_);
        asked_.clear();
    }

private:
    mutable std::mutex count_mutex_;
    mutable std::map<std::string, int> asked_;
};

template <class Files = eng::MemoryFiles>
std::shared_ptr<Files> shipped_assets_in_memory() {
    auto memory = std::make_shared<Files>();
    const auto disk = app::find_assets_dir();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(disk)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        memory->put(package_root / std::filesystem::relative(entry.path(), disk),
                    std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    return memory;
}

class AssetSource : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(std::filesystem::exists(package_root));
        memory = shipped_assets_in_memory<CountingFiles>();
        eng::set_asset_files(memory);
        setenv("TR_ASSETS_DIR", package_root.c_str(), 1);
        eng::Assets::set_root(package_root);
        eng::reload_settings();
    }
    void TearDown() override {
        eng::set_asset_files(nullptr);
        unsetenv("TR_ASSETS_DIR");
        eng::Assets::set_root(app::find_assets_dir());
        eng::reload_settings();
    }
    std::shared_ptr<CountingFiles> memory;
};

TEST_F(AssetSource, TheShippedAssetsCheckCleanFromMemory) {
    std::ostringstream report;
    EXPECT_EQ(app::check_assets(package_root, report), 0) << report.str();
    EXPECT_GT(memory->reads(), 20u);
}

TEST_F(AssetSource, ADamageMadeInMemoryIsWhatTheCheckReports) {
    memory->put(package_root / "materials" / "Concrete.json", "{\"color\": [1, 2");
    memory->remove(package_root / "sounds" / "explosion.wav");
    std::ostringstream report;
    EXPECT_NE(app::check_assets(package_root, report), 0);
    EXPECT_NE(report.str().find("assets/materials/Concrete.json"), std::string::npos) << report.str();
    EXPECT_NE(report.str().find("explosion"), std::string::npos) << report.str();
}

TEST_F(AssetSource, TheGameBootsAndOpensALevelWithItsShippedNavigationMesh) {
    test_support::ScratchDir data("tr-asset-source");
    app::Options options;
    options.headless = true;
    options.data_dir = data.path();
    app::Game game(options);
    ASSERT_TRUE(game.boot());
    ASSERT_TRUE(game.world().load_scene("Mode1"));
    game.step_headless();
    ASSERT_EQ(game.world().scene_name(), "Mode1");
    auto* nav = game.world().system<eng::NavSystem>();
    ASSERT_NE(nav, nullptr);
    nlohmann::json dump;
    nav->dump(dump);
    EXPECT_EQ(dump.dump().find("\"shipped_loads\":0"), std::string::npos) << "the mesh came from memory: " << dump.dump();
    EXPECT_FALSE(std::filesystem::exists(data.path() / "navmesh")) << "nothing was baked";
}

// A level places the same trees, rocks and houses a hundred times over; its check asks whether
// each model and template file exists once, and the next check asks again, so a file that went
// meanwhile is still caught.
TEST_F(AssetSource, ALevelsCheckAsksAfterEachFileOnceAndTheNextCheckAsksAgain) {
    auto source = std::make_shared<eng::data::JsonSceneSource>(package_root);
    auto prepare = [&] {
        eng::World world;
        source->set_world(&world);
        std::vector<std::string> errors;
        const bool ok = source->prepare("Mode2", errors) != nullptr;
        source->set_world(nullptr);
        return std::make_pair(ok, errors);
    };
    const auto [first_ok, first_errors] = prepare();
    ASSERT_TRUE(first_ok) << (first_errors.empty() ? "" : first_errors.front());
    const std::string pine = (package_root / "models" / "tree_pine.obj").generic_string();
    const std::string pine_template = (package_root / "templates" / "TreePine.json").generic_string();
    for (const auto& [path, times] : memory->asked()) {
        if (path.find("/models/") != std::string::npos || path.find("/templates/") != std::string::npos) {
            EXPECT_EQ(times, 1) << path;
        }
    }
    EXPECT_EQ(memory->asked()[pine], 1) << "the pine is placed many times, and its model is asked after";
    EXPECT_EQ(memory->asked()[pine_template], 1);

    memory->forget();
    memory->remove(package_root / "models" / "tree_pine.obj");
    const auto [second_ok, second_errors] = prepare();
    EXPECT_FALSE(second_ok) << "the second check saw the model gone";
    EXPECT_EQ(memory->asked()[pine], 1);
    const bool named = std::any_of(second_errors.begin(), second_errors.end(), [](const std::string& e) {
        return e.find("model \"tree_pine\" is not a model of the assets") != std::string::npos;
    });
    EXPECT_TRUE(named) << (second_errors.empty() ? "no message" : second_errors.front());
}

}  // namespace
