#pragma once
// The engine's layout scale, as the window code names it.
#include "app/window/window_math.hpp"
#include "engine/ui/ui_scale.hpp"

namespace app::window {

using eng::UiScale;

inline bool contains(const eng::RectTransform::Rect& r, vec2 p) { return eng::rect_contains(r, p); }

}  // namespace app::window
