#pragma once
// Paints the warning that this run's progress cannot be saved: a strip across the top of the
// window, over everything else, for as long as the store cannot be written.
#include <imgui.h>

#include "app/window/ui_fonts.hpp"
#include "app/window/ui_scale.hpp"
#include "platform/world.hpp"

namespace app::window {

// Paints nothing while the world's store can keep what the player does.
void paint_store_warning(ImDrawList& list, const UiFonts& fonts, const UiScale& scale, const eng::World& world);

}  // namespace app::window
