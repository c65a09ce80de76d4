// The character showcase from its scene file: the figures' limbs follow their animator's state,
// S saves one picture per press named by the frame, and the camera's zoom and bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "economy_fixture.hpp"
#include "engine/input/input_system.hpp"
#include "engine/shell/shell_system.hpp"
#include "engine/ui/headless_gui.hpp"
#include "game/showcase/CameraController.hpp"
#include "game/showcase/MainController.hpp"
#include "platform/math.hpp"
#include "platform/visuals.hpp"

using economy_test::EconomyGame;

namespace {

// Shorthands for reaching the figures, their limbs and the input of the loaded scene.
class Showcase : public EconomyGame {
protected:
    // The scene is opened anew for every test, so each starts from the figures' initial pose and
    // the camera's initial distance.
    void SetUp() override { open("Showcase"); }
    eng::Animator& animator(const char* figure) { return component<eng::Animator>(figure); }
    // The rotation is relative to the parent, so a leg's angle does not include the movement of
    // the body it hangs from.
    eng::quat limb(const std::string& path) { return object(path).transform().local_rotation(); }
    float degrees_between(eng::quat a, eng::quat b) { return eng::math::angle(a, b); }
    eng::InputSystem& input() { return *world().system<eng::InputSystem>(); }
};

TEST_F(Showcase, LimbsSwingWhileRunningAndSettleBackAtRestWhenIdle) {
    const std::string leg = "AxeMummy/Body/LegL";
    // The rest pose has to be read before any trigger is set, because both the stride and the
    // return to idle are measured against it.
    const eng::quat rest = limb(leg);
    animator("AxeMummy").set_trigger("Run");
    // Sample the stride over one period: the leg swings well forward and well back.
    float widest = 0;
    eng::quat previous = limb(leg);
    int moved_frames = 0;
    // The limits leave room for sampling. Frames may fall just beside the 40 degree peak, hence
    // 39, and the leg slows where it turns round, so only more than 25 of the 36 frames must move
    // by over half a degree.
    for (int i = 0; i < 36; ++i) {
        frames(1);
        widest = std::max(widest, degrees_between(limb(leg), rest));
        if (degrees_between(limb(leg), previous) > 0.5f) ++moved_frames;
        previous = limb(leg);
    }
    EXPECT_GT(widest, 39.0f) << "a running stride reaches 40 degrees each way";
    EXPECT_GT(moved_frames, 25) << "the leg keeps moving through the stride";

    animator("AxeMummy").set_trigger("Idle");
    seconds(0.5);
    EXPECT_LT(degrees_between(limb(leg), rest), 0.5f) << "idle does not move the legs";
    EXPECT_EQ(component<eng::LimbAnimation>("AxeMummy").posed_state(), "Idle");
}

// The body's tilt is sampled at 0.4, 1.4 and 2.4 seconds after the trigger. The first must lie
// between upright and down, the second near 88 degrees, and the third must equal the second, which
// rules out a fall that loops or springs back.
TEST_F(Showcase, ADyingFigureFallsOnceAndStaysDown) {
    const std::string body = "AxeMummy/Body";
    animator("AxeMummy").set_trigger("Die");
    seconds(0.4);
    const float halfway = degrees_between(limb(body), eng::math::identity());
    seconds(1.0);
    const float down = degrees_between(limb(body), eng::math::identity());
    seconds(1.0);
    EXPECT_GT(halfway, 5.0f);
    EXPECT_LT(halfway, down);
    EXPECT_NEAR(down, 88.0f, 0.5f);
    EXPECT_NEAR(degrees_between(limb(body), eng::math::identity()), down, 0.01f);
}

TEST_F(Showcase, AFrozenGameFreezesTheFigures) {
    animator("AxeMummy").set_trigger("Run");
    // A few frames of running come first, so the limb is in the middle of a moving state when time
    // stops. A figure that was standing still would pass without proving anything.
    frames(5);
    world().set_time_scale(0);
    const eng::quat still = limb("AxeMummy/Body/LegR");
    frames(10);
    EXPECT_LT(degrees_between(limb("AxeMummy/Body/LegR"), still), 1e-3f);
    world().set_time_scale(1);
}

TEST_F(Showcase, EachPressOfSSavesOnePictureNamedByItsFrame) {
    // Stands in for the real frame source with a 2 by 2 picture: 4 pixels of 4 bytes give the 16
    // bytes assigned.
    world().system<eng::ShellSystem>()->set_frame_grabber([](eng::RgbaImage& image) {
        image.width = image.height = 2;
        image.pixels.assign(16, 200);
        return true;
    });
    input().press("s");
    frames(1);
    // The counter is read straight after the frame that handled the press, because that number
    // becomes the file name. One more frame and it would no longer match.
    const auto first = world().frame_count();
    frames(1);  // released: no second picture from the same press
    input().press("s");
    frames(1);
    const auto second = world().frame_count();
    const auto dir = world().data_dir() / "screenshots";
    EXPECT_TRUE(std::filesystem::exists(dir / (std::to_string(first) + ".png")));
    EXPECT_TRUE(std::filesystem::exists(dir / (std::to_string(second) + ".png")));
    EXPECT_EQ(world().system<eng::ShellSystem>()->screenshots().size(), 2u);
}

// With a list of one, stepping back from the first entry and forward past the last both have to
// wrap to index 0. The second ">>" shows that the counter does not creep up over repeated presses.
TEST_F(Showcase, WithOneCharacterBothButtonsKeepShowingIt) {
    auto& main = component<MainController>("Showcase");
    main._mummies.resize(1);
    for (const char* caption : {"<<", ">>", ">>"}) {
        world().system<eng::HeadlessGui>()->click_next_pass(caption);
        frames(1);
        EXPECT_EQ(main.counter, 0);
        EXPECT_TRUE(active("AxeMummy"));
    }
}

TEST_F(Showcase, IdleSetsTheTriggerNamedIdleWhateverTheFieldsHold) {
    // The click is only queued here and takes effect in the GUI pass of the next frame. "Run" is
    // set in between, so finding "Idle" afterwards proves that the button's trigger came last.
    world().system<eng::HeadlessGui>()->click_next_pass("Idle");
    animator("AxeMummy").set_trigger("Run");
    frames(1);
    EXPECT_EQ(animator("AxeMummy").last_trigger(), "Idle");
    EXPECT_EQ(animator("AxeMummy").state(), "Idle");
}

TEST_F(Showcase, ZoomFollowsTheDistanceAndStaysWithinItsBounds) {
    auto& cam = component<CameraController>("Camera");
    const float before = cam.disereDistance;
    input().scroll(1);
    frames(1);
    // Proportional zoom: one notch closes a fixed share of the distance.
    EXPECT_NEAR(cam.disereDistance, before - world().delta_time() * cam.zoomRate * before, 1e-4f);
    // Far more scrolling than the range needs, so the distance would run past its maximum if it
    // were not clamped on the way.
    for (int i = 0; i < 200; ++i) {
        input().scroll(-50);
        frames(1);
    }
    EXPECT_FLOAT_EQ(cam.disereDistance, cam.maxViewDistance);
    EXPECT_FLOAT_EQ(cam.corectDistance, cam.maxViewDistance);
    // The camera sits that far from its target.
    const eng::vec3 offset = object("Camera").transform().position() - object("Target").transform().position();
    EXPECT_NEAR(std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z), cam.maxViewDistance, 1e-3f);
}

}  // namespace
