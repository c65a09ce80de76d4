/*
 * Opens a real window on a small world and checks the pixels, GUI passes and screenshot files that
 * come out, as well as the refusal when there is no display. A picture is available only after
 * keep_next_frame is followed by frame; grab then hands it over. Screenshots asked of the shell
 * system also wait for the next frame, so the order of calls matters throughout.
 */
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/window/game_window.hpp"
#include "engine/shell/shell_system.hpp"
#include "platform/behaviour.hpp"
#include "platform/gui.hpp"
#include "platform/registration.hpp"
#include "platform/shell.hpp"
#include "platform/visuals.hpp"
#include "support/display.hpp"
#include "window/test_profile.hpp"
#include "support/scratch_dir.hpp"
#include "support/scoped_env.hpp"

namespace {

// Draws one immediate-mode button every pass and remembers the screen size it was told.
class GuiProbe : public eng::Behaviour {
public:
    // Goes up once per gui call, which lets the test tie GUI passes to drawn frames.
    int passes = 0;
    int width = 0;
    void gui() override {
        ++passes;
        width = eng::gui::screen_width();
        eng::gui::button({10, 10, 120, 40}, "Probe");
    }
};

}  // namespace

ENG_TYPE(GuiProbe, );

namespace {

using app::window::GameWindow;

TEST(GameWindow, WithoutADisplayItRefusesWithTheLineThePlayerNeeds) {
    test_support::ScopedEnv no_x("DISPLAY", nullptr);
    test_support::ScopedEnv no_wayland("WAYLAND_DISPLAY", nullptr);
    // Cleared too, because SDL would otherwise use the driver named here, and some, such as dummy,
    // start without a display.
    test_support::ScopedEnv no_driver("SDL_VIDEODRIVER", nullptr);
    eng::World world;
    std::string error;
    GameWindow::OpenError why{};
    auto window = GameWindow::open(world, {}, false, error, why);
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(why, GameWindow::OpenError::no_display);
    EXPECT_NE(error.find("no display: run with --headless or under Xvfb"), std::string::npos) << error;
}

TEST(GameWindow, DrawsTheSceneThroughItsCameraAndGrabsWhatItShowed) {
    if (!test_support::have_display()) GTEST_SKIP() << "no display (run under xvfb-run to draw a frame)";
    eng::World world;
    test_support::ScratchDir scratch("window-smoke");
    // Screenshots land under the data directory, so this keeps them in the scratch folder.
    world.set_data_dir(scratch.path());
    auto& shell = world.add_system(std::make_unique<eng::ShellSystem>(world, false));

    auto& camera = world.create_object("Camera");
    camera.add_component<eng::Camera>();
    // With no rotation the camera looks along +z, so the wall at the origin lies five units
    // straight ahead.
    camera.transform().set_position({0, 0, -5});
    auto& wall = world.create_object("Wall");
    wall.transform().set_local_scale({6, 6, 1});
    wall.add_component<eng::MeshRenderer>().set_color({1, 0, 0, 1});
    auto& probe = world.create_object("Probe").add_component<GuiProbe>();

    std::string error;
    GameWindow::OpenError why{};
    app::window::WindowSettings settings;
    settings.width = 320;
    settings.height = 200;
    settings.profile = window_test::profile();
    auto window = GameWindow::open(world, settings, false, error, why);
    ASSERT_NE(window, nullptr) << error;
    // glGetString gives null without a current context, so this also shows that open left one
    // current.
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    // ES contexts put "OpenGL ES" in their version string and desktop ones do not, so the two
    // sides must agree for either profile.
    EXPECT_EQ(std::string(version).find("OpenGL ES") != std::string::npos, settings.profile == app::window::GlProfile::es)
        << "asked for " << app::window::gl_profile_name(settings.profile) << ", got " << version;

    eng::RgbaImage image;
    EXPECT_FALSE(window->grab(image)) << "nothing was shown yet";
    window->pump_events();
    window->frame(1.0 / 60);
    EXPECT_FALSE(window->grab(image)) << "a frame is read back only when asked for";
    // Has to come before the frame it applies to; the frame drawn above was not kept.
    window->keep_next_frame();
    window->frame(1.0 / 60);
    ASSERT_TRUE(window->grab(image));
    ASSERT_EQ(image.width, 320);
    ASSERT_EQ(image.height, 200);

    // Rows count from the top, four bytes a pixel: (160, 100) starts at byte (100 * 320 + 160) * 4
    // = 128640.
    auto pixel = [&](int x, int y) { return &image.pixels[static_cast<std::size_t>((y * image.width + x) * 4)]; };
    const std::uint8_t* centre = pixel(160, 100);
    EXPECT_GT(centre[0], 60) << "the red wall faces the camera";
    EXPECT_LT(centre[1], 30);
    EXPECT_LT(centre[2], 30);
    // Near the bottom right, clear of both the wall and the probe's button at the top left.
    const std::uint8_t* corner = pixel(318, 198);
    EXPECT_GT(corner[2], corner[0]) << "sky around the wall";

    // Two frames were drawn, so grabbing adds no GUI pass.
    EXPECT_EQ(probe.passes, 2);
    EXPECT_EQ(probe.width, 320);

    // A screenshot the game asks for waits for the frame being drawn, read before it is shown.
    ASSERT_TRUE(shell.save_screenshot("smoke.png"));
    const auto shot = scratch.path() / "screenshots" / "smoke.png";
    EXPECT_FALSE(std::filesystem::exists(shot)) << "taken once the frame is drawn, not from a stale one";
    window->frame(1.0 / 60);
    ASSERT_TRUE(std::filesystem::exists(shot));
    // The bound is the raw RGBA size, 256000 bytes. It holds only while the PNG is stored without
    // real compression, since a picture this flat would shrink far below it.
    EXPECT_GT(std::filesystem::file_size(shot), 320u * 200u * 4u);
    EXPECT_EQ(probe.passes, 3);
    // One still waiting when the window closes is dropped, not written from nothing.
    ASSERT_TRUE(shell.save_screenshot("closing.png"));
    // The world and its shell outlive the window, so the shell can still be called afterwards and
    // must then refuse at once.
    window.reset();
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "screenshots" / "closing.png"));
    EXPECT_FALSE(shell.save_screenshot("after.png")) << "a closed window leaves no frame to grab";
}

}  // namespace
