/*
 * Checks the conversions between the engine's conventions and the window's: world space to camera
 * space, GL rows to image rows, and key or button codes to feed names. Each test feeds literal
 * values to free functions and compares the results, so no window or display is opened and no
 * state is shared between tests.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "app/window/camera_view.hpp"
#include "app/window/frame_grab.hpp"
#include "app/window/key_names.hpp"

namespace {

using eng::vec3;
using eng::vec4;

// The 1 in w lets the view's translation apply; with 0 only its rotation would.
vec3 to_camera(const glm::mat4& view, vec3 world_point) { return vec3(view * vec4(world_point, 1)); }

// The engine looks along +z while GL camera space looks along -z, so only z may change sign. With
// no rotation at (3, 2, -7), the point ahead is (3, 2, -2) and must land on (0, 0, -5). A half
// turn about y would also flip z, but would send right to -2.
TEST(CameraView, ForwardGoesIntoTheScreenRightStaysRightUpStaysUp) {
    struct Case {
        const char* what;
        vec3 position;
        vec3 euler;
    };
    for (const Case& c : {Case{"at the origin", {0, 0, 0}, {0, 0, 0}}, Case{"moved", {3, 2, -7}, {0, 0, 0}},
                          Case{"turned right", {1, 0, 1}, {0, 90, 0}}, Case{"looking down", {0, 10, 0}, {60, 30, 0}}}) {
        SCOPED_TRACE(c.what);
        eng::quat rotation = eng::math::euler(c.euler);
        glm::mat4 view = app::window::view_matrix(c.position, rotation);
        vec3 ahead = to_camera(view, c.position + rotation * vec3(0, 0, 5));
        vec3 right = to_camera(view, c.position + rotation * vec3(2, 0, 0));
        vec3 up = to_camera(view, c.position + rotation * vec3(0, 3, 0));
        EXPECT_LT(glm::length(ahead - vec3(0, 0, -5)), 1e-4f);
        EXPECT_LT(glm::length(right - vec3(2, 0, 0)), 1e-4f);
        EXPECT_LT(glm::length(up - vec3(0, 3, 0)), 1e-4f);
        EXPECT_LT(glm::length(to_camera(view, c.position)), 1e-4f);
    }
}

TEST(CameraView, DefaultViewSeesTheOriginInTheMiddleOfTheScreen) {
    app::window::ViewSetup view = app::window::default_view();
    glm::mat4 clip = app::window::projection_matrix(view, 1280, 720) * app::window::view_matrix(view.position, view.rotation);
    vec4 origin = clip * vec4(0, 0, 0, 1);
    // Must hold before the divisions below: a point behind the camera has a negative w, yet could
    // still divide to the screen's centre.
    ASSERT_GT(origin.w, 0);
    EXPECT_NEAR(origin.x / origin.w, 0, 1e-4f);
    EXPECT_NEAR(origin.y / origin.w, 0, 1e-4f);
    // GL keeps depths from -1 to 1, so this places the origin between the near and far planes.
    EXPECT_GT(origin.z / origin.w, -1);
    EXPECT_LT(origin.z / origin.w, 1);
}

TEST(FrameGrab, RowsComeOutTopFirstAndOpaque) {
    // Two columns, three rows, read bottom row first; each texel's red byte names its row.
    std::vector<std::uint8_t> gpu;
    // Alpha goes in as 0, so the 255 expected later can only come from the conversion.
    for (std::uint8_t row = 0; row < 3; ++row)
        for (int column = 0; column < 2; ++column)
            gpu.insert(gpu.end(), {row, static_cast<std::uint8_t>(column), 9, 0});
    eng::RgbaImage image = app::window::image_from_bottom_up(2, 3, gpu);
    ASSERT_EQ(image.width, 2);
    ASSERT_EQ(image.height, 3);
    ASSERT_EQ(image.pixels.size(), 24u);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x) {
            const std::uint8_t* p = &image.pixels[static_cast<std::size_t>((y * 2 + x) * 4)];
            // Output row 0 is the top, which was read last and carries 2.
            EXPECT_EQ(p[0], 2 - y) << "row " << y;
            EXPECT_EQ(p[1], x);
            EXPECT_EQ(p[2], 9);
            EXPECT_EQ(p[3], 255);
        }
}

TEST(FrameGrab, InconsistentReadsGiveAnEmptyImage) {
    // Two by two texels need 16 bytes, so 15 is one short.
    EXPECT_EQ(app::window::image_from_bottom_up(2, 2, std::vector<std::uint8_t>(15)).width, 0);
    // The empty buffer matches a zero width exactly, so the dimension itself has to be refused.
    EXPECT_EQ(app::window::image_from_bottom_up(0, 2, {}).width, 0);
    EXPECT_EQ(app::window::image_from_bottom_up(2, -1, std::vector<std::uint8_t>(16)).width, 0);
}

// An empty result means the key has no feed name. Lower-casing alone is not enough: "-" becomes
// "minus", and "Keypad Enter" becomes "enter", distinct from "return".
TEST(KeyNames, WindowNamesBecomeFeedNamesAndUnknownKeysAreDropped) {
    struct Case {
        const char* window;
        const char* feed;
    };
    for (const Case& c : {Case{"A", "a"}, Case{"7", "7"}, Case{"Space", "space"}, Case{"Return", "return"},
                          Case{"Escape", "escape"}, Case{"Left Shift", "left shift"}, Case{"Right Ctrl", "right ctrl"},
                          Case{"Up", "up"}, Case{"F12", "f12"}, Case{"-", "minus"}, Case{"[", "left bracket"},
                          Case{"\\", "backslash"}, Case{"CapsLock", "caps lock"}, Case{"PageDown", "page down"},
                          Case{"Keypad Enter", "enter"}, Case{"F13", ""}, Case{"Keypad +", ""}, Case{"", ""},
                          Case{"AudioMute", ""}, Case{"AC Back", "escape"}})
        EXPECT_EQ(app::window::input_key_name(c.window), c.feed) << '"' << c.window << '"';
}

TEST(KeyNames, MouseButtonsFollowTheGamesNumbering) {
    EXPECT_EQ(app::window::input_mouse_name(1), "mouse 0");
    // Subtracting one is not enough: buttons 2 and 3 also swap places.
    EXPECT_EQ(app::window::input_mouse_name(3), "mouse 1");
    EXPECT_EQ(app::window::input_mouse_name(2), "mouse 2");
    EXPECT_EQ(app::window::input_mouse_name(4), "");
    EXPECT_EQ(app::window::input_mouse_name(0), "");
}

}  // namespace
