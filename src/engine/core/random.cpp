/*
 * Draws numbers from one shared engine with a fixed starting seed, so runs repeat until seed is
 * called.
 */
#include "platform/random.hpp"

#include <random>

namespace eng::random {

namespace {
std::mt19937_64& engine() {
    static std::mt19937_64 gen(20261223);
    return gen;
}
}  // namespace

void seed(std::uint64_t s) { engine().seed(s); }

int range(int min, int max_exclusive) {
    // An empty range returns min without advancing the engine; range(0, 3) gives 0, 1 or 2.
    if (max_exclusive <= min) return min;
    return std::uniform_int_distribution<int>(min, max_exclusive - 1)(engine());
}

float range(float min, float max) {
    if (max <= min) return min;
    return std::uniform_real_distribution<float>(min, max)(engine());
}

float value() { return range(0.0f, 1.0f); }

}  // namespace eng::random
