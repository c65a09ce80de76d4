#pragma once
// What the weather behaviours of the game modes share.
#include <vector>

#include "platform/validation.hpp"
#include "platform/visuals.hpp"

// The desert look: the ground gets the desert material, the listed objects are hidden.
void make_desert(eng::MeshRenderer& ground, const eng::MaterialRef& desert, const std::vector<eng::ObjectRef>& hidden);
void check_weather_fields(const eng::Ref<eng::MeshRenderer>& ground, const eng::MaterialRef& desert,
                          const std::vector<const eng::ObjectRef*>& effects, const std::vector<eng::ObjectRef>& hidden,
                          eng::Validation& v);
