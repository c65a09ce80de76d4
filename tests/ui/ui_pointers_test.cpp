// The player's pointers on scene widgets: each finger holds its own button, presses on lift over
// the button it went down on, and lets go when it slides off; the journal holds finger events
// and the presses they cause apart from the player's own clicks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/input_journal.hpp"
#include "engine/ui/ui_pointers.hpp"
#include "platform/ui.hpp"
#include "platform/world.hpp"

namespace {

using eng::UiPointers;
using eng::vec2;

class NotedEvents : public eng::InputJournal {
public:
    std::vector<std::string> noted, caused;
    void note(std::string event) override { noted.push_back(std::move(event)); }
    void note_in_frame(std::string event) override { noted.push_back("in frame " + event); }
    void note_caused(std::string event) override { caused.push_back(std::move(event)); }
};

// A driving panel on the 1280 x 720 screen (rects as x, y, width, height):
//   Left (24,586 110x110), Right (150,586 110x110), Accelerate (1146,586 110x110),
//   Fire (1146,460 110x110), Rocket (1020,460 110x110, switches RocketMarker off when pressed),
//   Volume (slider 400,300 200x40, 0..10).
class FingersOnPanel : public ::testing::Test {
protected:
    FingersOnPanel() {
        left = &button("Left", {24, 586});
        right = &button("Right", {150, 586});
        accelerate = &button("Accelerate", {1146, 586});
        fire = &button("Fire", {1146, 460});
        rocket = &button("Rocket", {1020, 460});
        eng::UiBinding off;
        rocket_marker = &world.create_object("RocketMarker");
        off.set_active_target = eng::ObjectRef(rocket_marker);
        off.set_active_value = false;
        rocket->on_click.push_back(off);
        auto& volume_object = rect("Volume", {400, 300}, {200, 40});
        volume = &volume_object.add_component<eng::Slider>();
        volume->max_value = 10;
        world.set_service<eng::InputJournal>(journal);
        world.step(0);
    }

    eng::GameObject& rect(std::string name, vec2 position, vec2 size) {
        auto& o = world.create_object(std::move(name));
        auto& rt = o.add_component<eng::RectTransform>();
        rt.anchor = {0, 0};
        rt.pivot = {0, 0};
        rt.position = position;
        rt.size = size;
        return o;
    }
    eng::Button& button(std::string name, vec2 position) {
        return rect(std::move(name), position, {110, 110}).add_component<eng::Button>();
    }
    bool rocket_pressed() const { return !rocket_marker->active_self(); }

    eng::World world;
    std::shared_ptr<NotedEvents> journal = std::make_shared<NotedEvents>();
    UiPointers pointers;
    eng::Button *left, *right, *accelerate, *fire, *rocket;
    eng::Slider* volume;
    eng::GameObject* rocket_marker;
};

TEST_F(FingersOnPanel, EachFingerHoldsItsOwnButtonUntilItIsLifted) {
    pointers.down(world, 0, {79, 641});
    pointers.down(world, 1, {1201, 641});
    pointers.down(world, 2, {1201, 515});
    EXPECT_TRUE(left->held);
    EXPECT_TRUE(accelerate->held);
    EXPECT_TRUE(fire->held);
    EXPECT_FALSE(right->held);
    EXPECT_EQ(pointers.down_count(), 3u);

    // Lifting one finger lets go of its button only.
    pointers.up(world, 1, {1201, 641});
    EXPECT_FALSE(accelerate->held);
    EXPECT_TRUE(left->held);
    EXPECT_TRUE(fire->held);

    // Two fingers on one button: it stays held until the last one goes.
    pointers.down(world, 5, {1160, 470});
    pointers.up(world, 2, {1201, 515});
    EXPECT_TRUE(fire->held) << "finger 5 still holds FIRE";
    pointers.up(world, 5, {1160, 470});
    EXPECT_FALSE(fire->held);

    // The mouse is one more pointer beside the fingers.
    pointers.down(world, UiPointers::mouse, {175, 600});
    EXPECT_TRUE(right->held);
    EXPECT_TRUE(left->held);
    pointers.up(world, UiPointers::mouse, {175, 600});
    pointers.up(world, 0, {79, 641});
    EXPECT_FALSE(right->held);
    EXPECT_FALSE(left->held);
    EXPECT_EQ(pointers.down_count(), 0u);
}

TEST_F(FingersOnPanel, AButtonIsPressedOnlyByAFingerLiftedOverIt) {
    struct Case {
        const char* what;
        vec2 down, moved, up;
        bool pressed;
    };
    for (const Case& c : {Case{"a tap", {1075, 515}, {1075, 515}, {1075, 515}, true},
                          Case{"a wobble inside the button", {1030, 470}, {1120, 560}, {1100, 500}, true},
                          Case{"lifted outside", {1075, 515}, {1075, 515}, {640, 300}, false},
                          Case{"slid off and back", {1075, 515}, {900, 515}, {1075, 515}, false},
                          Case{"slid onto it from elsewhere", {640, 300}, {1075, 515}, {1075, 515}, false},
                          Case{"slid onto a neighbour", {1075, 515}, {1201, 515}, {1201, 515}, false}}) {
        SCOPED_TRACE(c.what);
        rocket_marker->set_active(true);
        pointers.down(world, 7, c.down);
        EXPECT_FALSE(rocket_pressed()) << "nothing happens before the finger is lifted";
        pointers.move(world, 7, c.moved);
        pointers.up(world, 7, c.up);
        EXPECT_EQ(rocket_pressed(), c.pressed);
        EXPECT_FALSE(rocket->held);
        EXPECT_FALSE(fire->held) << "a finger that slid onto FIRE does not hold it";
    }
}

TEST_F(FingersOnPanel, AFingerSlidingOffADrivingButtonLetsGoOfItAtOnce) {
    pointers.down(world, 0, {79, 641});
    pointers.down(world, 1, {1201, 641});
    pointers.move(world, 0, {100, 650});
    EXPECT_TRUE(left->held) << "moving within the button keeps it";
    pointers.move(world, 0, {79, 520});
    EXPECT_FALSE(left->held);
    EXPECT_TRUE(accelerate->held) << "the other finger holds on";
    pointers.move(world, 0, {79, 641});
    EXPECT_FALSE(left->held) << "a touch belongs to the button it went down on";
    pointers.up(world, 0, {79, 641});
    EXPECT_FALSE(left->held);
    EXPECT_TRUE(accelerate->held);
}

TEST_F(FingersOnPanel, ASliderFollowsItsFingerWhileAnotherHoldsAButton) {
    pointers.down(world, 0, {79, 641});
    pointers.down(world, 1, {400, 320});
    EXPECT_TRUE(pointers.dragging_slider(1));
    pointers.move(world, 1, {500, 700});  // off the slider, still dragging it
    EXPECT_FLOAT_EQ(volume->value, 5);
    EXPECT_TRUE(left->held);
    pointers.up(world, 1, {550, 320});
    pointers.move(world, 1, {600, 320});
    EXPECT_FLOAT_EQ(volume->value, 5) << "a lifted finger moves nothing";
}

TEST_F(FingersOnPanel, UnknownFingersAndRepeatedDownsChangeNothingLasting) {
    pointers.move(world, 9, {79, 641});
    pointers.up(world, 9, {1075, 515});
    EXPECT_FALSE(left->held);
    EXPECT_FALSE(rocket_pressed()) << "an up for a finger never down presses nothing";
    EXPECT_TRUE(journal->noted.empty()) << "nor is it noted";

    // A second down for a finger whose up was lost ends the old touch without a press.
    pointers.down(world, 3, {79, 641});
    pointers.down(world, 3, {1075, 515});
    EXPECT_FALSE(left->held);
    pointers.up(world, 3, {1075, 515});
    EXPECT_TRUE(rocket_pressed());

    // A held button whose object goes is forgotten.
    pointers.down(world, 4, {1201, 641});
    world.destroy(accelerate->game_object());
    world.step(0);
    pointers.up(world, 4, {1201, 641});
    EXPECT_EQ(pointers.down_count(), 0u);

    pointers.down(world, 0, {79, 641});
    pointers.cancel();
    EXPECT_FALSE(left->held);
    EXPECT_EQ(pointers.down_count(), 0u);
}

TEST_F(FingersOnPanel, TheJournalHoldsFingerEventsOnceAndTheirPressesAsCaused) {
    pointers.down(world, 2, {1075.5f, 515});
    pointers.move(world, 2, {1080, 520.25f});
    pointers.up(world, 2, {1080, 520.25f});
    EXPECT_EQ(journal->noted, (std::vector<std::string>{"finger-down 2 1075.5 515", "finger-move 2 1080 520.25",
                                                          "finger-up 2 1080 520.25"}));
    EXPECT_EQ(journal->caused, (std::vector<std::string>{"click Rocket"}));
    EXPECT_TRUE(rocket_pressed());

    // The mouse's presses stay the player's own clicks, and its moves are no finger events.
    journal->noted.clear();
    journal->caused.clear();
    rocket_marker->set_active(true);
    pointers.down(world, UiPointers::mouse, {1075, 515});
    pointers.move(world, UiPointers::mouse, {1076, 515});
    pointers.up(world, UiPointers::mouse, {1076, 515});
    EXPECT_EQ(journal->noted, (std::vector<std::string>{"click Rocket"}));
    EXPECT_TRUE(journal->caused.empty());
}

}  // namespace
