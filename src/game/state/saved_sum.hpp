#pragma once
// Sums written back to saved integers stop at the 32-bit limits: a balance or an unlock value
// never turns over into a large negative number (and never overflows, which C++ leaves undefined).
#include <cstdint>
#include <limits>

inline int saved_sum(int value, int amount) {
    std::int64_t sum = static_cast<std::int64_t>(value) + amount;
    if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(sum);
}
