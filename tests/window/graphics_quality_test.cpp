// The graphics qualities draw the same world: a lower render scale or shadow quality may blur
// the picture but never leaves anything out, and a modal panel dims what lies behind it as a
// blended rect over the screen would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/window/frame_target.hpp"
#include "app/window/game_window.hpp"
#include "app/window/scene_renderer.hpp"
#include "app/window/texture_cache.hpp"
#include "app/window/ui_painter.hpp"
#include "platform/assets.hpp"
#include "platform/ui.hpp"
#include "platform/user_settings.hpp"
#include "platform/visuals.hpp"
#include "window/image_compare.hpp"
#include "window/lit_test_scene.hpp"
#include "window/test_profile.hpp"

namespace {

using app::window::GameWindow;

bool have_display() {
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

TEST(RenderScale, TheSceneShrinksByTheScaleWithinItsBounds) {
    struct Case {
        int width, height;
        float scale;
        int want_width, want_height;
    } cases[] = {
        {1280, 720, 1.0f, 1280, 720},  {1280, 720, 0.75f, 960, 540}, {1280, 720, 0.5f, 640, 360},
        {1280, 720, 0.2f, 640, 360},   // never below half
        {1280, 720, 3.0f, 1280, 720},  // never above the window
        {1280, 720, NAN, 1280, 720},   // a broken value draws at full size
        {1, 1, 0.5f, 1, 1},            // never empty
        {333, 201, 0.75f, 250, 151},
    };
    for (const Case& c : cases) {
        const auto size = app::window::scaled_size(c.width, c.height, c.scale);
        EXPECT_EQ(size.width, c.want_width) << c.width << "x" << c.height << " at " << c.scale;
        EXPECT_EQ(size.height, c.want_height) << c.width << "x" << c.height << " at " << c.scale;
    }
}

TEST(ModalDimming, DarkeningTheVerticesKeepsTheirAlpha) {
    ImDrawList list(nullptr);  // vertices only: nothing that needs the shared data
    ImDrawVert vertex{};
    vertex.col = IM_COL32(255, 128, 0, 77);
    list.VtxBuffer.push_back(vertex);
    app::window::UiPainter::darken(list, app::window::UiPainter::behind_modal_brightness);
    EXPECT_EQ(list.VtxBuffer[0].col, IM_COL32(145, 73, 0, 77));
}

// A small world: a lit box on a ground slab in front of the camera, a sun with shadows.
struct BoxOnGround {
    eng::World world;
    explicit BoxOnGround(const std::string& quality) {
        eng::user_settings(world).set_graphics_quality(quality);
        auto& camera = world.create_object("Camera");
        camera.add_component<eng::Camera>();
        camera.transform().set_position({0, 3, -8});
        camera.transform().rotate({15, 0, 0});
        auto& sun = world.create_object("Sun");
        sun.add_component<eng::Light>().kind = "directional";
        sun.transform().rotate({50, 30, 0});
        auto& ground = world.create_object("Ground");
        ground.transform().set_local_scale({40, 0.2f, 40});
        ground.add_component<eng::MeshRenderer>().set_color({0.4f, 0.6f, 0.3f, 1});
        auto& box = world.create_object("Box");
        box.transform().set_position({0, 1, 0});
        box.transform().set_local_scale({2, 2, 2});
        box.add_component<eng::MeshRenderer>().set_color({0.9f, 0.2f, 0.2f, 1});
    }
    eng::RgbaImage draw(bool with_modal = false) {
        if (with_modal) {
            auto& panel = world.create_object("Panel");
            auto& rect = panel.add_component<eng::RectTransform>();
            rect.anchor = {0.25f, 0.25f};
            rect.size = {10, 10};
            rect.modal = true;
        }
        std::string error;
        GameWindow::OpenError why{};
        app::window::WindowSettings settings;
        settings.width = 320;
        settings.height = 180;
        settings.profile = window_test::profile();
        auto window = GameWindow::open(world, settings, false, error, why);
        EXPECT_NE(window, nullptr) << error;
        eng::RgbaImage image;
        if (!window) return image;
        window->frame(1.0 / 60);
        window->keep_next_frame();
        window->frame(1.0 / 60);
        EXPECT_TRUE(window->grab(image));
        return image;
    }
};

TEST(GraphicsQuality, LowDrawsWhatHighDrawsAtFewerPixels) {
    if (!have_display()) GTEST_SKIP() << "no display (run under xvfb-run to draw a frame)";
    const eng::RgbaImage high = BoxOnGround("high").draw();
    const eng::RgbaImage low = BoxOnGround("low").draw();
    ASSERT_EQ(low.width, high.width);
    ASSERT_EQ(low.height, high.height);
    // Compared as 40x22 blocks: half the pixels and coarser shadows shift edges by a pixel or
    // two, a box left out or drawn elsewhere would change whole blocks.
    const auto difference = image_compare::block_difference(low, high, 8);
    EXPECT_LT(difference.mean, 1.5) << "mean channel difference of the blocks";
    EXPECT_LT(difference.worst, 40.0) << "the most different block";
    // Not the same picture either: low really draws at half the pixels.
    EXPECT_GT(image_compare::block_difference(low, high, 1).mean, 0.0);
}

TEST(ModalDimming, TheSceneBehindAModalIsDimmedAsABlendedRectWouldDimIt) {
    if (!have_display()) GTEST_SKIP() << "no display (run under xvfb-run to draw a frame)";
    const eng::RgbaImage plain = BoxOnGround("high").draw();
    const eng::RgbaImage dimmed = BoxOnGround("high").draw(true);
    ASSERT_EQ(plain.pixels.size(), dimmed.pixels.size());
    int worst = 0;
    for (std::size_t i = 0; i < plain.pixels.size(); ++i) {
        if (i % 4 == 3) continue;
        // What blending black at 110/255 over the picture gives.
        const int expected = (plain.pixels[i] * 145 + 127) / 255;
        worst = std::max(worst, std::abs(expected - static_cast<int>(dimmed.pixels[i])));
    }
    EXPECT_LE(worst, 2) << "channels differ from a blended dimming by rounding at most";
}

// The lower qualities' light worked out per vertex where it is linear over a face: the same
// scene drawn at full scale with the shadow map of High, once lit per pixel (High) and once per
// vertex (Medium's shading), with everything the lit program takes: a world-mapped texture on
// the floor, the sun's shadow of a box on it, a point light, a thick fog and a modal's dimming.
struct LitCorner {
    eng::World world;
    explicit LitCorner(const std::string& quality) {
        eng::Assets::set_root(std::filesystem::path(TR_SOURCE_DIR) / "assets");
        eng::UserSettings& settings = eng::user_settings(world);
        settings.set_graphics_quality(quality);
        settings.render_scale = 1;
        settings.shadow_quality = "high";
        const auto scene = test_support::build_lit_test_scene(world, {30, 0.2f, 30});
        scene.floor.get_component<eng::MeshRenderer>()->set_material(
            std::make_shared<eng::Material>(eng::Material{"Grass", {0.45f, 0.62f, 0.35f, 1}, "grass", 3}));
        world.create_object("Air").add_component<eng::Atmosphere>().fog_density = 0.03f;
    }
    // The scene as it is, then dimmed behind a small modal panel in a corner.
    std::vector<eng::RgbaImage> draw_plain_and_dimmed() {
        std::string error;
        GameWindow::OpenError why{};
        app::window::WindowSettings settings;
        settings.width = 320;
        settings.height = 200;
        auto window = GameWindow::open(world, settings, false, error, why);
        EXPECT_NE(window, nullptr) << error;
        std::vector<eng::RgbaImage> images(2);
        if (!window) return images;
        for (eng::RgbaImage& image : images) {
            if (&image != &images.front()) {
                auto& rect = world.create_object("Panel").add_component<eng::RectTransform>();
                rect.anchor = {0.9f, 0.9f};
                rect.size = {4, 4};
                rect.modal = true;
            }
            window->frame(1.0 / 60);
            window->keep_next_frame();
            window->frame(1.0 / 60);
            EXPECT_TRUE(window->grab(image));
        }
        return images;
    }
};

TEST(GraphicsQuality, LightWorkedOutPerVertexLooksAsLightPerPixel) {
    if (!have_display()) GTEST_SKIP() << "no display (run under xvfb-run to draw a frame)";
    EXPECT_EQ(app::window::shading_for("high"), app::window::Shading::per_pixel);
    for (const char* lower : {"medium", "low"})
        EXPECT_EQ(app::window::shading_for(lower), app::window::Shading::per_vertex) << lower;
    const std::vector<eng::RgbaImage> per_pixel = LitCorner("high").draw_plain_and_dimmed();
    const std::vector<eng::RgbaImage> per_vertex = LitCorner("medium").draw_plain_and_dimmed();
    for (std::size_t i = 0; i < per_pixel.size(); ++i) {
        const char* what = i == 0 ? "plain" : "dimmed";
        ASSERT_EQ(per_vertex[i].width, per_pixel[i].width) << what;
        ASSERT_EQ(per_vertex[i].height, per_pixel[i].height) << what;
        // Only rounding tells them apart: every term moved to the vertices is linear over these
        // flat faces. A term lost or counted twice (the dimming, the fog, the texture, the
        // shadow, the lamp) changes whole regions by far more.
        const auto difference = image_compare::block_difference(per_vertex[i], per_pixel[i], 4);
        EXPECT_LT(difference.mean, 0.5) << what << ", worst block " << difference.worst;
        EXPECT_LT(difference.worst, 6.0) << what << ", mean " << difference.mean;
        const eng::RgbaImage& image = per_vertex[i];
        const std::uint8_t* box = &image.pixels[static_cast<std::size_t>((84 * image.width + 158) * 4)];
        EXPECT_GT(box[2], box[0] + 30) << what << ": the blue box in the middle";
    }
    // The dimmed picture is darker than the plain one: the panel did dim it.
    EXPECT_GT(image_compare::block_difference(per_vertex[0], per_vertex[1], 4).mean, 10.0);
}

}  // namespace

namespace {

// scripts/quality_shots.sh takes one named shot at every quality into TR_QUALITY_SHOTS_DIR
// (NAME-low.png and NAME-high.png, NAME-medium.png when asked for) and names the shot in
// TR_QUALITY_SHOT.
TEST(QualityShots, ANamedShotAtLowAndMediumStaysCloseToHigh) {
    const char* dir = std::getenv("TR_QUALITY_SHOTS_DIR");
    const char* name = std::getenv("TR_QUALITY_SHOT");
    if (!dir || !*dir || !name || !*name) GTEST_SKIP() << "TR_QUALITY_SHOTS_DIR is not set (scripts/quality_shots.sh sets it)";
    auto read = [&](const char* quality) {
        eng::RgbaImage image;
        app::window::Picture picture;
        std::string error;
        const std::string file = std::string(dir) + "/" + name + "-" + quality + ".png";
        EXPECT_TRUE(app::window::read_picture(file, picture, error)) << error;
        image.width = picture.width;
        image.height = picture.height;
        image.pixels = picture.rgba;
        return image;
    };
    const eng::RgbaImage high = read("high");
    for (const char* quality : {"low", "medium"}) {
        if (std::string(quality) == "medium" && !std::filesystem::exists(std::string(dir) + "/" + name + "-medium.png"))
            continue;
        const eng::RgbaImage other = read(quality);
        ASSERT_EQ(other.width, high.width) << quality;
        ASSERT_EQ(other.height, high.height) << quality;
        // 16-pixel blocks of a 1280x720 shot: edges a pixel off, coarser shadows and the cars
        // a frame apart count for little; a building or car left out changes whole blocks.
        const auto difference = image_compare::block_difference(other, high, 16);
        EXPECT_LT(difference.mean, 4.0) << quality << ": mean channel difference of the blocks";
        EXPECT_LT(difference.worst, 90.0) << quality << ": the most different block";
    }
}

}  // namespace
