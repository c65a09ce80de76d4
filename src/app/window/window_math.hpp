#pragma once
// The engine's math types, as the window code names them.
#include "platform/math.hpp"

namespace app::window {

using eng::quat;
using eng::vec2;
using eng::vec3;
using eng::vec4;

}  // namespace app::window
