#pragma once
// Player input as it reaches a world, for recorded runs that replay exactly. The input feed, the
// UI widgets and the immediate-mode GUI note each event here, in the order it happened, as one
// line of text ("key-down w", "click Canvas/Play", "gui Start").
#include <string>

namespace eng {

class InputJournal {
public:
    virtual ~InputJournal() = default;
    // Fed between frames: it takes effect in the next frame.
    virtual void note(std::string event) = 0;
    // Taken inside the frame being run (a GUI button clicked in this frame's pass): a replay asks
    // for it before that frame.
    virtual void note_in_frame(std::string event) = 0;
    // A press the game's own code made ("click Canvas/PauseButton" for the Escape key): the
    // player's input was what caused it, which is noted already, so a recorder leaves it out.
    // A replay of a recording from before this was told apart listens for it.
    virtual void note_caused(std::string /*event*/) {}
};

}  // namespace eng
