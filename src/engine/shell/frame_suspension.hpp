#pragma once
// Whether the app is away (its window minimised or unfocused, the app sent to the background)
// and what that means for the frame loop: while away no frame is stepped, so game time stands
// still, and the world's audio holds every voice where it is. Nothing of the game is told:
// a pause through the game's own screens would show an ad and count an event, and the player
// did not ask for one.
//
// A recording sees only the frames stepped, so a stretch away is simply frames that never
// were, and its replay reaches the same state.
#include <optional>

#include "platform/world.hpp"

namespace eng {

class FrameSuspension {
public:
    // Each reason is suspended and resumed on its own; the app is away while any one holds.
    // `turned`: the window stands upright, and shows only the notice to turn it.
    // `no_context`: the window's drawing context is gone until the window makes a new one.
    enum class Reason : unsigned { unfocused = 1, minimised = 2, background = 4, turned = 8, no_context = 16 };

    explicit FrameSuspension(World& world) : world_(world) {}

    void suspend(Reason reason);
    void resume(Reason reason);
    bool suspended() const { return reasons_ != 0; }
    bool holds(Reason reason) const { return (reasons_ & static_cast<unsigned>(reason)) != 0; }
    // Held for that reason and no other.
    bool held_only_by(Reason reason) const { return reasons_ == static_cast<unsigned>(reason); }

    // The real seconds to step a frame the caller measured at `real_seconds`, or none while
    // away. The first frame after a return would carry the whole time away, so it is stepped
    // at the length of the last frame stepped before.
    std::optional<double> frame_length(double real_seconds);

private:
    void apply_to_audio() const;

    World& world_;
    unsigned reasons_ = 0;
    bool returned_ = false;
};

}  // namespace eng
