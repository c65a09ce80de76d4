#pragma once
// The game as the executable runs it headless, with the real scene files and a saved game of its
// own in a fresh data directory, for the main-menu tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>

#include "app/app.hpp"
#include "engine/ads/local_ads.hpp"
#include "engine/shell/shell_system.hpp"
#include "platform/class_state.hpp"
#include "platform/settings.hpp"
#include "platform/store.hpp"
#include "platform/ui.hpp"
#include "platform/world.hpp"

namespace menu_test {

// The menu scene has four environment panels of five level buttons each.
inline constexpr int group_count = 4;
inline constexpr int buttons_per_group = 5;

inline std::string level_path(int group, int index) {
    return "Canvas/Environment" + std::to_string(group + 1) + "/Level" + std::to_string(index + 1);
}

class MenuGame : public ::testing::Test {
protected:
    MenuGame() {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // Parameterised tests carry '/' in their names.
        std::string folder = "turret-rally-menu-" + std::to_string(::getpid()) + "-" + test->test_suite_name() + "-" + test->name();
        for (char& c : folder)
            if (c == '/') c = '_';
        data_dir_ = std::filesystem::temp_directory_path() / folder;
        std::filesystem::remove_all(data_dir_);
        launch();
    }
    // A fresh run of the game on the same data directory, as the player's next launch.
    void relaunch() {
        game_.reset();
        eng::ClassState::reset_all();
        launch();
    }
    void launch() {
        eng::reload_settings();
        app::Options options;
        options.headless = true;
        options.data_dir = data_dir_;
        options.seed = 1;
        game_ = std::make_unique<app::Game>(options);
        booted_ = game_->boot();
    }
    ~MenuGame() override {
        game_.reset();
        eng::reload_settings();
        eng::ClassState::reset_all();
        std::error_code ec;
        std::filesystem::remove_all(data_dir_, ec);
    }

    eng::World& world() { return game_->world(); }
    eng::Store& store() { return world().store(); }

    // Opens the menu scene from wherever the game is, as the splash or a level's home button would.
    void open_menu() {
        ASSERT_TRUE(booted_) << "the splash scene did not open";
        world().load_scene("MainMenu");
        frames(1);
        ASSERT_EQ(world().scene_name(), "MainMenu");
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) game_->step_headless();
    }
    void seconds(double s) { frames(static_cast<int>(s * game_->options().fps + 0.5)); }

    eng::GameObject& object(std::string_view path) {
        eng::GameObject* o = world().find_path(path);
        if (!o) throw std::runtime_error("no object at \"" + std::string(path) + "\"");
        return *o;
    }
    template <class T>
    T& component(std::string_view path) {
        T* c = object(path).get_component<T>();
        if (!c) throw std::runtime_error("no such component on \"" + std::string(path) + "\"");
        return *c;
    }
    bool active(std::string_view path) { return object(path).active_in_hierarchy(); }
    // A player's press; false when the button could not be pressed.
    bool click(std::string_view path) { return component<eng::Button>(path).click(); }

    eng::Button& level_button(int group, int index) { return component<eng::Button>(level_path(group, index)); }
    bool lock_shown(int group, int index) {
        return level_button(group, index).transform().child(1).game_object().active_self();
    }

    eng::ads::AdLedger& ads() { return world().system<eng::ads::LocalAdsSystem>()->ledger(); }
    eng::ShellSystem& shell() { return *world().system<eng::ShellSystem>(); }

private:
    std::filesystem::path data_dir_;
    std::unique_ptr<app::Game> game_;
    bool booted_ = false;
};

}  // namespace menu_test
