// A key of the player's settings presses the first on-screen button of its list that a player
// could press now; the press is the game's, so a recording holds the key and not a click.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/input_journal.hpp"
#include "engine/input/input_system.hpp"
#include "game/flow/keyshortcut.hpp"
#include "platform/ui.hpp"
#include "platform/world.hpp"

namespace {

// Sorts reports by origin: input from the player goes into one list, whether it comes through note
// or note_in_frame, and presses the game makes itself go into the other. A test can then tell a
// key from the click it leads to.
struct JournalSeen : eng::InputJournal {
    std::vector<std::string> player, caused;
    void note(std::string event) override { player.push_back(std::move(event)); }
    void note_in_frame(std::string event) override { player.push_back(std::move(event)); }
    void note_caused(std::string event) override { caused.push_back(std::move(event)); }
};

// Builds a click binding that sets the object's active state to the given value, so the result of
// a press can be read from active_self().
eng::UiBinding switch_object(eng::GameObject& object, bool on) {
    eng::UiBinding binding;
    binding.set_active_target = eng::ObjectRef(&object);
    binding.set_active_value = on;
    return binding;
}

TEST(KeyShortcut, EscapePausesAndResumesThroughTheButtonsAsTheGamesOwnPress) {
    eng::World world;
    auto& input = world.add_system(std::make_unique<eng::InputSystem>());
    auto journal = std::make_shared<JournalSeen>();
    world.set_service<eng::InputJournal>(journal);
    input.set_journal(journal.get());

    eng::Button* pause = nullptr;
    eng::Button* resume = nullptr;
    eng::GameObject* panel = nullptr;
    {
        eng::World::CreationBatch batch(world);
        auto& canvas = world.create_object("Canvas");
        auto& pause_object = world.create_object("PauseButton", &canvas.transform());
        pause_object.add_component<eng::RectTransform>();
        pause = &pause_object.add_component<eng::Button>();
        panel = &world.create_object("PausePanel", &canvas.transform());
        // Pause stays active and interactable while the panel is open, yet the second press has to
        // pass over it. The open modal panel is what makes that difference.
        panel->add_component<eng::RectTransform>().modal = true;
        auto& resume_object = world.create_object("Resume", &panel->transform());
        resume_object.add_component<eng::RectTransform>();
        resume = &resume_object.add_component<eng::Button>();
        pause->on_click = {switch_object(*panel, true)};
        resume->on_click = {switch_object(*panel, false)};
        panel->set_active(false);
        auto& shortcut = world.create_object("Keys").add_component<keyshortcut>();
        // The order matters. With the panel closed Resume sits under an inactive parent, so Pause
        // takes the key; with it open, the search goes on to the second entry.
        shortcut.buttons = {eng::Ref<eng::Button>(pause), eng::Ref<eng::Button>(resume)};
    }
    world.step(1.0 / 60);

    struct Case {
        bool panel_after;
        const char* pressed;
    } cases[] = {{true, "click Canvas/PauseButton"}, {false, "click Canvas/PausePanel/Resume"}};
    // The cases share one world and depend on their order: the first opens the panel that the
    // second closes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pressed);
        journal->player.clear();
        journal->caused.clear();
        input.key_down("escape");
        world.step(1.0 / 60);
        // The release gets a step of its own, and the single expected entry in caused shows that
        // it presses nothing.
        input.key_up("escape");
        world.step(1.0 / 60);
        EXPECT_EQ(panel->active_self(), c.panel_after);
        EXPECT_THAT(journal->player, ::testing::ElementsAre("key-down escape", "key-up escape"));
        EXPECT_THAT(journal->caused, ::testing::ElementsAre(c.pressed)) << "one button per key, the first pressable";
    }

    // A player's click of the same button is the player's input.
    journal->caused.clear();
    // The loop left the panel closed, so Pause can be clicked. This click opens the panel again,
    // and the last part needs it open.
    EXPECT_TRUE(pause->click());
    EXPECT_EQ(journal->player.back(), "click Canvas/PauseButton");
    EXPECT_TRUE(journal->caused.empty());
    // A button that cannot be pressed now is not pressed for the key either.
    resume->interactable = false;
    journal->player.clear();
    // Neither button can take the key now: Pause is behind the modal panel and Resume is not
    // interactable. The panel therefore stays open.
    input.key_down("escape");
    world.step(1.0 / 60);
    EXPECT_TRUE(panel->active_self());
    EXPECT_TRUE(journal->caused.empty());
}

}  // namespace
