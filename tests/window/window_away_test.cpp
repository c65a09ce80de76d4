// The window going away and coming back through its own event queue: SDL's window and app
// events pushed as a desktop or a phone would send them.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/window/game_window.hpp"
#include "platform/world.hpp"
#include "support/display.hpp"
#include "support/looping_music.hpp"
#include "window/test_profile.hpp"

namespace {

using app::window::GameWindow;

constexpr double frame_seconds = 1.0 / 60;

class WindowAway : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test_support::have_display()) GTEST_SKIP() << "no display (run under xvfb-run to open a window)";
        auto playing = test_support::play_looping_music(world);
        audio = playing.audio;
        music = playing.music;
        app::window::WindowSettings settings;
        settings.profile = window_test::profile();
        settings.width = 320;
        settings.height = 180;
        std::string error;
        GameWindow::OpenError why{};
        window = GameWindow::open(world, settings, false, error, why);
        ASSERT_NE(window, nullptr) << error;
        pump(frame_seconds);
    }
    void push(const SDL_Event& e) {
        SDL_Event copy = e;
        ASSERT_EQ(SDL_PushEvent(&copy), 1) << SDL_GetError();
    }
    void pump(double seconds) {
        window->pump_events();
        window->frame(seconds);
    }
    // The music is the only voice, the silent backend's first.
    float music_offset() const { return audio->backend().offset(1); }

    eng::World world;
    eng::AudioSystem* audio = nullptr;
    eng::AudioSource* music = nullptr;
    std::unique_ptr<GameWindow> window;
};

SDL_Event window_event(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

SDL_Event app_event(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

TEST_F(WindowAway, GameTimeAndAudioStandStillWhileAwayAndGoOnFromThereOnReturn) {
    struct Case {
        const char* name;
        SDL_Event away, back;
    };
    const std::vector<Case> cases = {
        {"focus", window_event(SDL_WINDOWEVENT_FOCUS_LOST), window_event(SDL_WINDOWEVENT_FOCUS_GAINED)},
        {"minimised", window_event(SDL_WINDOWEVENT_MINIMIZED), window_event(SDL_WINDOWEVENT_RESTORED)},
        {"background", app_event(SDL_APP_WILLENTERBACKGROUND), app_event(SDL_APP_DIDENTERFOREGROUND)},
    };
    for (const auto& c : cases) {
        pump(frame_seconds);
        const double time_before = world.game_time();
        const auto frames_before = world.frame_count();
        const float offset_before = music_offset();

        push(c.away);
        for (int i = 0; i < 5; ++i) pump(0.25);
        EXPECT_TRUE(window->suspended()) << c.name;
        EXPECT_TRUE(audio->backend().paused()) << c.name;
        EXPECT_EQ(world.frame_count(), frames_before) << c.name;
        EXPECT_EQ(world.game_time(), time_before) << c.name;
        EXPECT_FLOAT_EQ(music_offset(), offset_before) << c.name;

        // The window's clock ran on while away; the first frame back does not carry it.
        push(c.back);
        pump(30.0);
        EXPECT_FALSE(window->suspended()) << c.name;
        EXPECT_FALSE(audio->backend().paused()) << c.name;
        EXPECT_EQ(world.frame_count(), frames_before + 1) << c.name;
        EXPECT_NEAR(world.game_time() - time_before, frame_seconds, 1e-9) << c.name;
        EXPECT_NEAR(music_offset() - offset_before, frame_seconds, 1e-4) << c.name;
        EXPECT_TRUE(music->is_playing()) << c.name;
    }
}

TEST_F(WindowAway, AWindowMinimisedWhileUnfocusedStaysAwayUntilBothReturn) {
    const double time_before = world.game_time();
    push(window_event(SDL_WINDOWEVENT_FOCUS_LOST));
    push(window_event(SDL_WINDOWEVENT_MINIMIZED));
    push(window_event(SDL_WINDOWEVENT_RESTORED));
    pump(0.25);
    EXPECT_TRUE(window->suspended());
    EXPECT_EQ(world.game_time(), time_before);
    push(window_event(SDL_WINDOWEVENT_FOCUS_GAINED));
    pump(0.25);
    EXPECT_FALSE(window->suspended());
    EXPECT_NEAR(world.game_time() - time_before, frame_seconds, 1e-9);
}

// A window turned upright holds the game as a window away does, but shows the notice to turn it
// (the picture turns to the notice's dark backdrop) and takes no press; turned back, the game
// goes on from where it was.
TEST_F(WindowAway, AnUprightWindowHoldsTheGameBehindTheTurnNotice) {
    SDL_Window* sdl_window = SDL_GL_GetCurrentWindow();
    ASSERT_NE(sdl_window, nullptr);
    pump(frame_seconds);
    const double time_before = world.game_time();
    const float offset_before = music_offset();

    SDL_SetWindowSize(sdl_window, 180, 320);
    for (int i = 0; i < 20 && window->height() != 320; ++i) pump(0.25);
    ASSERT_EQ(window->height(), 320) << "the display did not resize the window";
    pump(0.25);
    EXPECT_TRUE(window->suspended());
    EXPECT_TRUE(audio->backend().paused());
    EXPECT_EQ(world.game_time(), time_before);
    EXPECT_FLOAT_EQ(music_offset(), offset_before);
    eng::RgbaImage picture;
    window->keep_next_frame();
    pump(0.25);
    ASSERT_TRUE(window->grab(picture));
    ASSERT_EQ(picture.height, 320);
    // The backdrop's colour in a corner, away from the letters.
    const std::size_t corner = (static_cast<std::size_t>(2) * picture.width + 2) * 4;
    EXPECT_EQ(picture.pixels[corner], 18);
    EXPECT_EQ(picture.pixels[corner + 1], 22);
    EXPECT_EQ(picture.pixels[corner + 2], 34);

    // The first frame back is stepped at the length of the last one before, not the time away.
    SDL_SetWindowSize(sdl_window, 320, 180);
    for (int i = 0; i < 20 && window->suspended(); ++i) pump(30.0);
    EXPECT_FALSE(window->suspended());
    EXPECT_FALSE(audio->backend().paused());
    EXPECT_NEAR(world.game_time() - time_before, frame_seconds, 1e-9);
}

}  // namespace
