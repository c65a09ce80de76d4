#pragma once
// The immediate-mode GUI notes every button it reports clicked here, for recorded runs.
#include "engine/core/input_journal.hpp"

namespace eng::gui {

// Null stops the noting. The GUI is one per screen, so the journal is too.
void set_click_journal(InputJournal* journal);

}  // namespace eng::gui
