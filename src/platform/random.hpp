#pragma once
// Seedable uniform random numbers. One generator serves the whole engine, so a seed makes a
// headless run repeatable.
#include <cstdint>

namespace eng::random {

void seed(std::uint64_t seed);
// Uniform integer in [min, max_exclusive); returns min when the range is empty.
int range(int min, int max_exclusive);
// Uniform float in [min, max].
float range(float min, float max);
// Uniform float in [0, 1].
float value();

}  // namespace eng::random
