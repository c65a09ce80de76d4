#pragma once
// The engine's widget hit test, as the window code names it.
#include "app/window/ui_scale.hpp"
#include "engine/ui/ui_hit_test.hpp"

namespace app::window {

using eng::layout_size_of;
using eng::slider_value_at;
using eng::ui_draw_order;
using eng::UiTarget;
using eng::widget_at;

inline bool press(const UiTarget& target, vec2 reference_point) { return eng::press_widget(target, reference_point); }

}  // namespace app::window
