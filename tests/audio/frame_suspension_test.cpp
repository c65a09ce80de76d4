// The app going away and coming back: no frame is stepped while away, the audio holds every
// voice where it was, and the first frame back does not carry the time away.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/shell/frame_suspension.hpp"
#include "support/looping_music.hpp"

namespace {

using eng::FrameSuspension;
using Reason = FrameSuspension::Reason;

class AwayAndBack : public ::testing::Test {
protected:
    void SetUp() override {
        auto playing = test_support::play_looping_music(world);
        audio = playing.audio;
        music = playing.music;
    }

    // One frame of the loop: stepped only when the suspension lets it.
    void frame(double measured) {
        if (auto length = suspension.frame_length(measured)) world.step(*length);
    }
    float music_offset() const {
        auto voices = audio->voices_of(*music);
        return voices.empty() ? -1.0f : audio->backend().offset(1);
    }

    eng::World world;
    eng::AudioSystem* audio = nullptr;
    eng::AudioSource* music = nullptr;
    FrameSuspension suspension{world};
};

TEST_F(AwayAndBack, NothingStepsWhileAwayAndTheFirstFrameBackIsTheLastFrameBefore) {
    frame(0.05);
    frame(0.05);
    const double time_before = world.game_time();
    const auto frames_before = world.frame_count();
    const float offset_before = music_offset();
    ASSERT_GT(offset_before, 0.0f);

    suspension.suspend(Reason::minimised);
    EXPECT_TRUE(audio->backend().paused());
    for (int i = 0; i < 10; ++i) frame(0.05);
    EXPECT_EQ(world.frame_count(), frames_before);
    EXPECT_EQ(world.game_time(), time_before);
    // Even a backend advanced while paused holds its voices.
    audio->backend().advance(1.0f);
    EXPECT_FLOAT_EQ(music_offset(), offset_before);

    suspension.resume(Reason::minimised);
    EXPECT_FALSE(audio->backend().paused());
    // The caller's clock ran on for ten minutes away.
    frame(600.0);
    EXPECT_NEAR(world.game_time() - time_before, 0.05, 1e-9);
    EXPECT_NEAR(music_offset() - offset_before, 0.05f, 1e-4f);
    EXPECT_TRUE(music->is_playing());
    // Later frames go by what the caller measures again.
    frame(0.02);
    EXPECT_NEAR(world.game_time() - time_before, 0.07, 1e-9);
}

TEST_F(AwayAndBack, TheAppIsAwayWhileAnyReasonHolds) {
    struct Change {
        bool suspend;
        Reason reason;
        bool away_after;
    };
    struct Case {
        const char* name;
        std::vector<Change> changes;
    };
    const std::vector<Case> cases = {
        {"focus lost then gained", {{true, Reason::unfocused, true}, {false, Reason::unfocused, false}}},
        {"minimised while unfocused, restored before focus comes back",
         {{true, Reason::unfocused, true},
          {true, Reason::minimised, true},
          {false, Reason::minimised, true},
          {false, Reason::unfocused, false}}},
        {"the same reason twice is one",
         {{true, Reason::background, true}, {true, Reason::background, true}, {false, Reason::background, false}}},
        {"a return for another reason does not bring it back",
         {{true, Reason::background, true}, {false, Reason::unfocused, true}, {false, Reason::background, false}}},
        {"a return never left for is nothing", {{false, Reason::minimised, false}}},
    };
    for (const auto& c : cases) {
        FrameSuspension s(world);
        for (const auto& change : c.changes) {
            if (change.suspend) s.suspend(change.reason);
            else s.resume(change.reason);
            EXPECT_EQ(s.suspended(), change.away_after) << c.name;
            EXPECT_EQ(audio->backend().paused(), change.away_after) << c.name;
        }
    }
}

TEST_F(AwayAndBack, AReturnNeverLeftForKeepsTheMeasuredFrame) {
    frame(0.05);
    suspension.resume(Reason::unfocused);
    EXPECT_EQ(suspension.frame_length(0.2), std::optional<double>(0.2));
}

}  // namespace
