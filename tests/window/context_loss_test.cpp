// The window losing its GL context, as a phone drops it with an app in the background, and
// building everything again: the same picture afterwards, as many GPU objects as before (none
// while it is gone), the game held still across it, and a level that plays on to the same state
// as the same level played without the loss. In both GL profiles.
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/scenario_runner.hpp"
#include "app/window/game_window.hpp"
#include "app/window/gl_profile.hpp"
#include "app/window/gpu_objects.hpp"
#include "platform/behaviour.hpp"
#include "platform/gui.hpp"
#include "platform/log.hpp"
#include "platform/registration.hpp"
#include "platform/visuals.hpp"
#include "support/display.hpp"
#include "support/scratch_dir.hpp"
#include "window/image_compare.hpp"
#include "window/lit_test_scene.hpp"

namespace {

// A GUI button, so the GUI backend's program and font texture are in the picture too.
class ContextLossGuiProbe : public eng::Behaviour {
public:
    void gui() override { eng::gui::button({10, 10, 120, 40}, "Probe"); }
};

}  // namespace

ENG_TYPE(ContextLossGuiProbe, );

namespace {

using app::window::GameWindow;
using app::window::GlProfile;
using ContextLoss = GameWindow::ContextLoss;

constexpr double frame_seconds = 1.0 / 60;

SDL_Event event_of(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

void push(Uint32 type) {
    SDL_Event e = event_of(type);
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

std::string profile_name(GlProfile profile) { return app::window::gl_profile_name(profile); }

// A floor and a box in the sun's shadow, a textured model, a point light and the GUI: every
// kind of GPU object the scene keeps (programs, meshes, a texture, the shadow map).
void build_scene(eng::World& world) {
    test_support::build_lit_test_scene(world, {12, 0.2f, 12}, {-1.5f, 1, 0});
    auto& crate = world.create_object("Crate");
    crate.transform().set_position({1.5f, 0.6f, 0});
    crate.add_component<eng::MeshRenderer>().model = "crate";
    world.create_object("Probe").add_component<ContextLossGuiProbe>();
}

struct Opened {
    std::unique_ptr<test_support::ScratchDir> scratch;
    std::unique_ptr<eng::World> world;
    std::unique_ptr<GameWindow> window;
};

Opened open_scene(GlProfile profile, std::string& error) {
    Opened o;
    o.scratch = std::make_unique<test_support::ScratchDir>("context-loss");
    o.world = std::make_unique<eng::World>();
    o.world->set_data_dir(o.scratch->path());
    build_scene(*o.world);
    app::window::WindowSettings settings;
    settings.width = 320;
    settings.height = 200;
    settings.profile = profile;
    GameWindow::OpenError why{};
    o.window = GameWindow::open(*o.world, settings, false, error, why);
    return o;
}

eng::RgbaImage drawn_frame(GameWindow& window) {
    window.pump_events();
    window.keep_next_frame();
    window.frame(frame_seconds);
    eng::RgbaImage image;
    EXPECT_TRUE(window.grab(image));
    return image;
}

// What takes the context away, and what the window sees before the frame that builds it again.
struct Trigger {
    const char* name;
    void (*lose)(GameWindow& window);
};

const std::vector<Trigger> triggers = {
    {"released by the game", [](GameWindow& w) { w.lose_context(ContextLoss::released); }},
    {"lost by the driver", [](GameWindow& w) { w.lose_context(ContextLoss::lost); }},
    {"SDL's device reset", [](GameWindow& w) {
         push(SDL_RENDER_DEVICE_RESET);
         w.pump_events();
     }},
};

class ContextLossInProfile : public ::testing::TestWithParam<GlProfile> {
protected:
    void SetUp() override {
        if (!test_support::have_display()) GTEST_SKIP() << "no display (run under xvfb-run to open a window)";
    }
};

TEST_P(ContextLossInProfile, TheSamePictureComesBackWithAsManyGpuObjectsAndNoneWhileGone) {
    const GlProfile profile = GetParam();
    std::string error;
    Opened o = open_scene(profile, error);
    ASSERT_NE(o.window, nullptr) << error;
    GameWindow& window = *o.window;
    eng::World& world = *o.world;
    drawn_frame(window);  // the model and its texture are loaded at their first draw
    const eng::RgbaImage before = drawn_frame(window);
    const auto objects_before = app::window::live_gpu_objects();
    ASSERT_GT(objects_before[static_cast<std::size_t>(app::window::GpuKind::program)], 10);
    ASSERT_GT(objects_before[static_cast<std::size_t>(app::window::GpuKind::texture)], 1) << "shadow map and crate";

    int contexts = window.contexts_made();
    for (const Trigger& trigger : triggers) {
        SCOPED_TRACE(profile_name(profile) + ", " + trigger.name);
        const auto frames_before = world.frame_count();
        const double time_before = world.game_time();
        trigger.lose(window);
        EXPECT_FALSE(window.has_context());
        EXPECT_TRUE(window.suspended());
        EXPECT_EQ(app::window::live_gpu_object_total(), 0);
        EXPECT_EQ(ImGui::GetIO().Fonts->TexID, ImTextureID{}) << "the GUI's font texture went with the context";

        const eng::RgbaImage after = drawn_frame(window);
        EXPECT_TRUE(window.has_context());
        EXPECT_FALSE(window.suspended());
        EXPECT_EQ(window.contexts_made(), ++contexts);
        EXPECT_NE(ImGui::GetIO().Fonts->TexID, ImTextureID{});
        const auto objects_after = app::window::live_gpu_objects();
        for (int kind = 0; kind < app::window::gpu_kind_count; ++kind)
            EXPECT_EQ(objects_after[static_cast<std::size_t>(kind)], objects_before[static_cast<std::size_t>(kind)])
                << app::window::gpu_kind_name(static_cast<app::window::GpuKind>(kind));
        // The frame that builds the context steps the game once, at the last frame's length.
        EXPECT_EQ(world.frame_count(), frames_before + 1);
        EXPECT_NEAR(world.game_time() - time_before, frame_seconds, 1e-9);

        // As the profile test holds two profiles' pictures: within 1.5 of 255 on average over
        // 8-pixel blocks and 20 in the worst block.
        ASSERT_EQ(after.width, before.width);
        const auto difference = image_compare::block_difference(before, after, 8);
        EXPECT_LT(difference.mean, 1.5) << "worst block " << difference.worst;
        EXPECT_LT(difference.worst, 20) << "mean " << difference.mean;
        const std::size_t box = (static_cast<std::size_t>(84) * static_cast<std::size_t>(after.width) + 120) * 4;
        EXPECT_GT(after.pixels[box + 2], after.pixels[box] + 40) << "the blue box is drawn, not a blank picture";
    }
    o.window.reset();
    EXPECT_EQ(app::window::live_gpu_object_total(), 0) << "a closed window leaves no GPU object behind";
}

// On a phone the context may go while the app is in the background, where nothing may be drawn:
// it is built again only once the app is back, and not at all when it survived.
TEST_P(ContextLossInProfile, AContextLostInTheBackgroundIsRebuiltOnlyOnceTheAppIsBack) {
    std::string error;
    Opened o = open_scene(GetParam(), error);
    ASSERT_NE(o.window, nullptr) << error;
    GameWindow& window = *o.window;
    const eng::RgbaImage before = drawn_frame(window);
    const int objects = app::window::live_gpu_object_total();

    // Back from the background with the context alive: nothing is built again.
    push(SDL_APP_WILLENTERBACKGROUND);
    window.pump_events();
    window.frame(0.25);
    push(SDL_APP_DIDENTERFOREGROUND);
    drawn_frame(window);
    EXPECT_EQ(window.contexts_made(), 1);
    EXPECT_EQ(app::window::live_gpu_object_total(), objects);

    const auto frames_before = o.world->frame_count();

    push(SDL_APP_WILLENTERBACKGROUND);
    window.pump_events();
    window.lose_context(ContextLoss::lost);
    for (int i = 0; i < 5; ++i) {
        window.pump_events();
        window.frame(0.25);
    }
    EXPECT_FALSE(window.has_context());
    EXPECT_EQ(window.contexts_made(), 1);
    EXPECT_EQ(app::window::live_gpu_object_total(), 0);
    EXPECT_EQ(o.world->frame_count(), frames_before);

    push(SDL_APP_DIDENTERFOREGROUND);
    const eng::RgbaImage after = drawn_frame(window);
    EXPECT_TRUE(window.has_context());
    EXPECT_EQ(window.contexts_made(), 2);
    EXPECT_EQ(app::window::live_gpu_object_total(), objects);
    EXPECT_EQ(o.world->frame_count(), frames_before + 1);
    const auto difference = image_compare::block_difference(before, after, 8);
    EXPECT_LT(difference.mean, 1.5) << "worst block " << difference.worst;
}

INSTANTIATE_TEST_SUITE_P(Profiles, ContextLossInProfile, ::testing::Values(GlProfile::desktop, GlProfile::es),
                         [](const auto& p) { return profile_name(p.param); });

// Mode1's first level driven by the autopilot, its frames the window's, as TR_SETUP_SCRIPT plays
// a script; `loss` is a script line played partway. The state dump and the picture
// at the end.
struct Played {
    eng::vec3 car_at_loss{0}, car_at_end{0};
    nlohmann::json dump;
    eng::RgbaImage picture;
    int contexts = 0;
};

Played play_level(GlProfile profile, const std::string& loss, std::string& error) {
    eng::Log::clear();  // the kept lines are the process's, and both runs' dumps hold them
    test_support::ScratchDir scratch("context-loss-level");
    app::Options options;
    options.data_dir = scratch.path();
    options.seed = 5;
    app::Game game(options);
    Played played;
    if (!game.boot()) {
        error = "the game did not boot";
        return played;
    }
    eng::World& world = game.world();
    app::window::WindowSettings settings;
    settings.width = 320;
    settings.height = 180;
    settings.profile = profile;
    GameWindow::OpenError why{};
    auto window = GameWindow::open(world, settings, false, error, why);
    if (!window) return played;
    if (!app::Game::start_autopilot(world)) {
        error = "this build has no autopilot";
        return played;
    }
    app::ScenarioRunner runner(world, 60, app::ScriptInput::of(world));
    runner.set_frame_step([&](double seconds) {
        window->pump_events();
        window->frame(seconds);
    });
    std::ostringstream out;
    auto car = [&world] {
        eng::GameObject* player = world.find_with_tag("Player");
        return player ? player->transform().position() : eng::vec3(0);
    };
    // Straight from the boot into the level, as the benchmark starts one.
    if (runner.run_text("level before the loss", "load-scene Mode1\nwait 1.5\n", out) != 0) {
        error = out.str();
        return played;
    }
    played.car_at_loss = car();
    if (runner.run_text("level with the loss", loss + "\nwait 0.5\n", out) != 0) {
        error = out.str();
        return played;
    }
    played.car_at_end = car();
    played.picture = drawn_frame(*window);
    played.contexts = window->contexts_made();
    played.dump = world.dump_state();
    return played;
}

// The level's state does not hang on the profile, so one profile plays it.
TEST(ContextLoss, ALevelPlaysOnToTheSameStateAsWithoutTheLoss) {
    if (!test_support::have_display()) GTEST_SKIP() << "no display (run under xvfb-run to open a window)";
    const GlProfile profile = GlProfile::desktop;
    std::string error;
    // The loss's line runs one frame, the frame that builds the context again.
    const Played kept = play_level(profile, "frames 1", error);
    ASSERT_TRUE(error.empty()) << error;
    const Played rebuilt = play_level(profile, "lose-gl-context released", error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_EQ(kept.contexts, 1);
    EXPECT_EQ(rebuilt.contexts, 2) << "the script's line dropped the context";
    EXPECT_EQ(rebuilt.dump["scene"]["name"], "Mode1");
    EXPECT_GT(glm::distance(kept.car_at_end, kept.car_at_loss), 0.5f) << "the car was under way across the loss";
    EXPECT_EQ(rebuilt.car_at_loss, kept.car_at_loss);

    // The car where it was, the score, the level's time: the whole world as the dump shows it.
    const nlohmann::json changes = nlohmann::json::diff(kept.dump, rebuilt.dump);
    EXPECT_TRUE(changes.empty()) << "first difference: " << changes.front().dump();
    const auto difference = image_compare::block_difference(kept.picture, rebuilt.picture, 8);
    EXPECT_LT(difference.mean, 1.5) << "worst block " << difference.worst;
    EXPECT_LT(difference.worst, 20) << "mean " << difference.mean;
}

}  // namespace
