// The window draws the same picture in both GL profiles: a small lit scene with the sun's shadow,
// a point light and the GUI, once in a desktop OpenGL 3.3 core context and once in an OpenGL ES
// 3.0 one, compared block by block.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "app/window/game_window.hpp"
#include "app/window/gl_profile.hpp"
#include "app/window/texture_cache.hpp"
#include "platform/behaviour.hpp"
#include "platform/gui.hpp"
#include "platform/registration.hpp"
#include "platform/visuals.hpp"
#include "support/scratch_dir.hpp"
#include "window/image_compare.hpp"
#include "window/lit_test_scene.hpp"

namespace {

// A GUI button, so the GUI's own drawing is in both pictures.
class ProfileGuiProbe : public eng::Behaviour {
public:
    void gui() override { eng::gui::button({10, 10, 120, 40}, "Probe"); }
};

}  // namespace

ENG_TYPE(ProfileGuiProbe, );

namespace {

using app::window::GameWindow;
using app::window::GlProfile;

bool profiles_have_display() {
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

struct Drawn {
    eng::RgbaImage image;
    std::string version;
};

// A floor with a box on it, a sun that shadows the box onto the floor and a point light beside it.
Drawn draw_in(GlProfile profile, std::string& error) {
    eng::World world;
    test_support::ScratchDir scratch("gl-profiles");
    world.set_data_dir(scratch.path());
    test_support::build_lit_test_scene(world);
    world.create_object("Probe").add_component<ProfileGuiProbe>();

    app::window::WindowSettings settings;
    settings.width = 320;
    settings.height = 200;
    settings.profile = profile;
    GameWindow::OpenError why{};
    auto window = GameWindow::open(world, settings, false, error, why);
    Drawn drawn;
    if (!window) return drawn;
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    drawn.version = version ? version : "";
    window->pump_events();
    window->frame(1.0 / 60);
    window->keep_next_frame();
    window->frame(1.0 / 60);
    if (!window->grab(drawn.image)) error = "no frame to grab";
    return drawn;
}

TEST(GlProfiles, TheSameSceneDrawsAlikeOnDesktopGlAndOnGles) {
    if (!profiles_have_display()) GTEST_SKIP() << "no display (run under xvfb-run to draw a frame)";
    std::map<GlProfile, Drawn> drawn;
    for (GlProfile profile : {GlProfile::desktop, GlProfile::es}) {
        std::string error;
        drawn[profile] = draw_in(profile, error);
        ASSERT_TRUE(error.empty()) << app::window::gl_profile_name(profile) << ": " << error;
        ASSERT_EQ(drawn[profile].image.width, 320);
    }
    EXPECT_EQ(drawn[GlProfile::es].version.rfind("OpenGL ES 3", 0), 0u) << drawn[GlProfile::es].version;
    EXPECT_EQ(drawn[GlProfile::desktop].version.find("OpenGL ES"), std::string::npos)
        << drawn[GlProfile::desktop].version;
    EXPECT_EQ(app::window::shader_profile(), GlProfile::es) << "the programs compile for the context last made";

    // Precisions are all high, so only the rasterisers' rounding may differ: within 1.5 of 255 on
    // average over 8-pixel blocks and 20 in the worst block.
    const auto difference = image_compare::block_difference(drawn[GlProfile::desktop].image, drawn[GlProfile::es].image, 8);
    EXPECT_LT(difference.mean, 1.5) << "worst block " << difference.worst;
    EXPECT_LT(difference.worst, 20) << "mean " << difference.mean;
    // Alike because both drew the scene, not because both drew nothing.
    for (const auto& [profile, picture] : drawn) {
        const auto& image = picture.image;
        auto pixel = [&](int x, int y) { return &image.pixels[static_cast<std::size_t>((y * image.width + x) * 4)]; };
        const std::uint8_t* box = pixel(158, 84);
        EXPECT_GT(box[2], box[0] + 40) << app::window::gl_profile_name(profile) << ": the blue box in the middle";
        const std::uint8_t* floor = pixel(60, 170);
        EXPECT_GT(floor[1], floor[2]) << app::window::gl_profile_name(profile) << ": the green floor below it";
    }
}

// The named shots that scripts/profile_shots.sh took in both profiles (TR_PROFILE_SHOTS_DIR,
// TR_PROFILE_SHOTS: the names).
TEST(ProfileShots, EachNamedShotIsAlikeInBothProfiles) {
    const char* dir = std::getenv("TR_PROFILE_SHOTS_DIR");
    const char* names = std::getenv("TR_PROFILE_SHOTS");
    if (!dir || !*dir || !names || !*names) GTEST_SKIP() << "TR_PROFILE_SHOTS_DIR is not set (scripts/profile_shots.sh sets it)";
    auto read = [&](const std::string& file) {
        eng::RgbaImage image;
        app::window::Picture picture;
        std::string error;
        EXPECT_TRUE(app::window::read_picture(file, picture, error)) << error;
        image.width = picture.width;
        image.height = picture.height;
        image.pixels = picture.rgba;
        return image;
    };
    std::istringstream list(names);
    for (std::string name; list >> name;) {
        const eng::RgbaImage desktop = read(std::string(dir) + "/" + name + "-gl.png");
        const eng::RgbaImage es = read(std::string(dir) + "/" + name + "-gles.png");
        ASSERT_EQ(es.width, desktop.width) << name;
        ASSERT_EQ(es.height, desktop.height) << name;
        ASSERT_GT(desktop.width, 0) << name;
        // 16-pixel blocks of a 1280x720 shot, as for the graphics qualities: the cars and
        // particles a frame apart count for little; a pass one profile left out changes whole blocks.
        const auto difference = image_compare::block_difference(es, desktop, 16);
        EXPECT_LT(difference.mean, 2.0) << name << ": mean channel difference of the blocks";
        EXPECT_LT(difference.worst, 60.0) << name << ": the most different block";
    }
}

}  // namespace
