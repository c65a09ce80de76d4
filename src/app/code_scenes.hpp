#pragma once
#include "platform/world.hpp"

namespace app {
// Sets the world's build list and scene source.
void install_scenes(eng::World& world);
}
